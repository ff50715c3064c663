#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zorvan::text {

// The SHA-256 digest of data (FIPS 180-4). Names are short and many, so a
// digest here costs no library load and no allocation.
std::array<uint8_t, 32> Sha256(std::string_view data);

}  // namespace zorvan::text

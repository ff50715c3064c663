#pragma once

#include <cstddef>
#include <string_view>

namespace zorvan::text {

// The number of single-character insertions, deletions and substitutions
// that turn one text into the other (Levenshtein distance), by bytes.
size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace zorvan::text

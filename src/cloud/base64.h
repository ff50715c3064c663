#pragma once

#include <string>
#include <string_view>

namespace zorvan::cloud {

// Standard Base64 with padding.
std::string EncodeBase64(std::string_view data);

// The URL-safe alphabet without padding, as JSON Web Tokens use it.
std::string EncodeBase64URL(std::string_view data);

}  // namespace zorvan::cloud

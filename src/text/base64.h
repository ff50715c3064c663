#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorvan::text {

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string Base64Encode(std::string_view data);

// The URL-safe alphabet without padding, as JSON Web Tokens use it.
std::string Base64URLEncode(std::string_view data);

// Decodes standard, padded Base64; carriage returns and line feeds anywhere
// in the text are skipped. Empty when the text is not valid Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace zorvan::text

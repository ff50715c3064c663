#pragma once

#include <string_view>

#include "result/result.h"

namespace zorvan::cloud {

// Checks that the text is one JSON value. The failure reasons read like those
// of Go's encoding/json ("unexpected end of JSON input", "invalid character
// 'x' looking for beginning of value"), since users have seen those for years
// in the messages about their key files.
Status CheckJSONSyntax(std::string_view text);

}  // namespace zorvan::cloud

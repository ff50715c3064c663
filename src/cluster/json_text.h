#pragma once

#include <string>
#include <string_view>

namespace zorvan::cluster {

// Appends `text` as a JSON string, in the escaped form the clients' own JSON
// writer uses: <, > and & as \u003c, \u003e and \u0026, control characters
// as \n, \r, \t or \u00XX, invalid UTF-8 as \ufffd, U+2028 and U+2029 as
// escapes.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace zorvan::cluster

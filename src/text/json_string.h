#pragma once

#include <string>
#include <string_view>

namespace zorvan::text {

// Appends `text` as a JSON string, as JSON writers of Kubernetes tooling write it: <, > and & as \u003c,
// \u003e and \u0026, control characters as \n, \r, \t or \u00XX, invalid UTF-8 as \ufffd, U+2028 and U+2029
// as escapes.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace zorvan::text

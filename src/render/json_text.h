#pragma once

#include <string>
#include <string_view>

namespace zorvan::render {

// Appends text as a JSON string. Besides the required escapes, "<", ">",
// "&", U+2028 and U+2029 are written as \u escapes so the JSON can sit in
// HTML or JavaScript unchanged; invalid UTF-8 bytes become \ufffd.
void AppendJsonString(std::string_view text, std::string& out);

}  // namespace zorvan::render

#pragma once

#include <string>
#include <string_view>

namespace zorvan::render {

// The text with every UTF-8 encoded character mapped by the Unicode simple
// case mapping. Bytes that are not valid UTF-8 are copied unchanged.
std::string ToLowerText(std::string_view text);
std::string ToUpperText(std::string_view text);

}  // namespace zorvan::render

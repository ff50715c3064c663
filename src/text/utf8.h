#pragma once

#include <string>
#include <string_view>

namespace zorvan::text {

// Decodes the UTF-8 sequence at the start of text into rune; returns its
// length in bytes, or 0 when the bytes there are not valid UTF-8 (text must
// not be empty).
size_t DecodeRune(std::string_view text, char32_t& rune);

// Decodes the UTF-8 sequence that ends text; 0 when it is not valid UTF-8.
size_t DecodeLastRune(std::string_view text, char32_t& rune);

void AppendRune(char32_t rune, std::string& out);

// Unicode White_Space, as trimmed from keys and proxy settings.
bool IsUnicodeSpace(char32_t rune);

// The text without leading and trailing white space (ASCII and Unicode).
std::string_view TrimSpace(std::string_view text);

}  // namespace zorvan::text

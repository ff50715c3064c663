#pragma once

// Quoting and UTF-8 helpers that follow Go's strconv and unicode/utf8.

#include <cstdint>
#include <string>
#include <string_view>

namespace text_template {

constexpr int32_t kRuneError = 0xFFFD;

struct DecodedRune {
  int32_t rune;  // kRuneError for an invalid sequence
  size_t size;   // bytes consumed (1 for an invalid sequence)
};

DecodedRune DecodeRuneAt(std::string_view s, size_t pos);
void AppendRune(std::string& out, int32_t rune);
size_t CountRunes(std::string_view s);
std::string_view TruncateRunes(std::string_view s, size_t runes);
bool IsValidUtf8(std::string_view s);

// Approximates unicode.IsPrint: graphic characters and the ASCII space.
bool IsPrintRune(int32_t rune);

// strconv.Quote; with ascii_only, strconv.QuoteToASCII.
std::string GoQuote(std::string_view s, bool ascii_only = false);
void AppendGoQuote(std::string& out, std::string_view s, bool ascii_only = false);
// strconv.QuoteRune / QuoteRuneToASCII.
std::string GoQuoteRune(int32_t rune, bool ascii_only = false);
// strconv.CanBackquote.
bool CanBackquote(std::string_view s);
// fmt's %#U: "U+0029 ')'".
std::string DescribeRune(DecodedRune rune);

// strconv.Unquote for "...", `...` and '...' literals; false on bad syntax.
bool GoUnquote(std::string_view literal, std::string& out);
// strconv.UnquoteChar applied to a character literal body; false on error.
// `rest` receives what follows the character.
bool GoUnquoteChar(std::string_view s, char quote, int32_t& rune, bool& multibyte, std::string_view& rest);

}  // namespace text_template

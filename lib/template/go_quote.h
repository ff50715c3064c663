/*
 * Forwards rune decoding, counting, quoting and unquoting to gotext, so that engine code can call
 * them under its own names and with its own argument forms. The wrappers hold no state; most only
 * pass their arguments on.
 */
#pragma once

// The engine's names for the text primitives of the gotext library.

#include <cstdint>
#include <string>
#include <string_view>

#include "gotext/quote.h"
#include "gotext/unicode.h"
#include "gotext/utf8.h"

namespace text_template {

using gotext::AppendRune;
using gotext::CanBackquote;
using gotext::DecodedRune;
using gotext::IsValidUtf8;
using gotext::kRuneError;

// substr throws std::out_of_range when pos is beyond the end of s; pos equal to the size is
// allowed and decodes an empty view.
inline DecodedRune DecodeRuneAt(std::string_view s, size_t pos) {
  return gotext::DecodeRune(s.substr(pos));
}
inline size_t CountRunes(std::string_view s) {
  return gotext::RuneCount(s);
}
inline std::string_view TruncateRunes(std::string_view s, size_t runes) {
  return gotext::TruncateRunes(s, runes);
}
inline bool IsPrintRune(int32_t rune) {
  return gotext::IsPrint(rune);
}
inline std::string GoQuote(std::string_view s, bool ascii_only = false) {
  return gotext::Quote(s, ascii_only);
}
inline void AppendGoQuote(std::string& out, std::string_view s, bool ascii_only = false) {
  gotext::AppendQuoted(out, s, ascii_only);
}
// gotext appends to a string, so a fresh one is filled and returned.
inline std::string GoQuoteRune(int32_t rune, bool ascii_only = false) {
  std::string out;
  gotext::AppendQuotedRune(out, rune, ascii_only);
  return out;
}
inline bool GoUnquote(std::string_view literal, std::string& out) {
  return gotext::Unquote(literal, out);
}
inline bool GoUnquoteChar(std::string_view s, char quote, int32_t& rune, bool& multibyte,
                          std::string_view& rest) {
  return gotext::UnquoteChar(s, quote, rune, multibyte, rest);
}

// fmt's %#U: "U+0029 ')'".
std::string DescribeRune(DecodedRune rune);

}  // namespace text_template

/*
 * Turns a text into a double-quoted literal in which anything that would not show is escaped, and
 * tells whether a text could stand between backquotes unescaped. Both functions walk the text by
 * decoded characters and take a decoded length of 0 as a sign of invalid UTF-8.
 */
#include "text/quote.h"

#include <cstdint>

#include "text/utf8.h"

namespace zorvan::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Separators, format characters and other code points that are not shown as
// they are.
bool IsPrintable(char32_t rune) {
  if (rune < 0x20 || rune == 0x7F) return false;
  if (rune >= 0x80 && rune <= 0xA0) return false;
  if (rune == 0xAD || rune == 0x1680 || rune == 0x180E) return false;
  // Covers the typographic spaces and zero-width marks; U+2010, the hyphen, is already printable.
  if (rune >= 0x2000 && rune <= 0x200F) return false;
  if (rune >= 0x2028 && rune <= 0x202F) return false;
  if (rune >= 0x205F && rune <= 0x206F) return false;
  if (rune == 0x3000 || rune == 0xFEFF) return false;
  if (rune >= 0xFFF9 && rune <= 0xFFFB) return false;
  if (rune == 0xFFFE || rune == 0xFFFF) return false;
  // Private use characters, which have no agreed appearance. The next test cuts off the private
  // use planes at the top.
  if (rune >= 0xE000 && rune <= 0xF8FF) return false;
  if (rune >= 0xF0000) return false;
  return true;
}

void AppendHexEscape(std::string& out, char prefix, uint32_t value, int digits) {
  out += '\\';
  out += prefix;
  // Goes from the highest digit down and keeps leading zeros, so 7 with two digits is written as
  // 07.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (size_t i = 0; i < text.size();) {
    char32_t rune;
    const size_t length = DecodeRune(text.substr(i), rune);
    if (length == 0) {
      // Writes the raw byte and steps over it alone; with a length of 0 the loop would otherwise
      // never advance.
      AppendHexEscape(out, 'x', static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    switch (rune) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (IsPrintable(rune)) {
          out.append(text.substr(i, length));
        } else if (rune < 0x80) {
          AppendHexEscape(out, 'x', rune, 2);
        } else if (rune < 0x10000) {
          AppendHexEscape(out, 'u', rune, 4);
        } else {
          AppendHexEscape(out, 'U', rune, 8);
        }
    }
    i += length;
  }
  out += '"';
  return out;
}

// Nothing can be escaped between backquotes, so one unsuitable character rules out the whole text.
// Tab is the only control character below 0x20 let through, line breaks are refused, and an empty
// text passes.
bool CanBackquote(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t rune;
    const size_t length = DecodeRune(text.substr(i), rune);
    if (length == 0) return false;
    if (rune == '`' || rune == 0xFEFF) return false;
    if (rune < 0x20 && rune != '\t') return false;
    if (rune == 0x7F) return false;
    i += length;
  }
  return true;
}

}  // namespace zorvan::text

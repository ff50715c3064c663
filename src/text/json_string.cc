/*
 * Writes a text as a quoted JSON string in one pass, with ASCII handled byte by byte and the rest
 * decoded as UTF-8 sequences.
 */
#include "text/json_string.h"

#include "gotext/utf8.h"

namespace zorvan::text {
namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const gotext::DecodedRune d = gotext::DecodeRune(text.substr(i));
    if (d.invalid()) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    const size_t length = d.size;
    const std::string_view sequence = text.substr(i, length);
    // U+2028, the line separator; the next branch handles U+2029, the paragraph separator.
    if (sequence == "\xE2\x80\xA8") {
      out += "\\u2028";
    } else if (sequence == "\xE2\x80\xA9") {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    i += length;
  }
  out += '"';
}

}  // namespace zorvan::text

/*
 * Converts between UTF-8 bytes and code points, one at a time, and trims white space on top of
 * that. TrimSpace decodes from the front, then from the back, and DecodeLastRune finds a lead byte
 * and leaves the validity checks to DecodeRune.
 */
#include "text/utf8.h"

namespace zorvan::text {

size_t DecodeRune(std::string_view text, char32_t& rune) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  size_t length;
  // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to 0,
  // which is below 0x80.
  char32_t min;
  if (first < 0x80) {
    rune = first;
    return 1;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2, rune = first & 0x1F, min = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3, rune = first & 0x0F, min = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4, rune = first & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    rune = (rune << 6) | (byte(i) & 0x3F);
  }
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
  return length;
}

size_t DecodeLastRune(std::string_view text, char32_t& rune) {
  // Walk back over at most three continuation bytes to the lead byte.
  const size_t limit = text.size() < 4 ? text.size() : 4;
  for (size_t length = 1; length <= limit; ++length) {
    const auto byte = static_cast<unsigned char>(text[text.size() - length]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::string_view tail = text.substr(text.size() - length);
    // The sequence must reach exactly to the end: for "A" followed by a stray 0x80, the lead is
    // found at length 2 but decodes to length 1, so the result is 0.
    return DecodeRune(tail, rune) == length ? length : 0;
  }
  return 0;
}

void AppendRune(char32_t r, std::string& out) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    // For example, 0xE9 gives 0xC3 and then 0xA9.
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

bool IsUnicodeSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return r >= 0x2000 && r <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view text) {
  char32_t rune;
  while (!text.empty()) {
    const size_t length = DecodeRune(text, rune);
    // Invalid bytes end the trimming and stay in the text. The result is a view into the caller's
    // bytes, not a copy.
    if (length == 0 || !IsUnicodeSpace(rune)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    const size_t length = DecodeLastRune(text, rune);
    if (length == 0 || !IsUnicodeSpace(rune)) break;
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace zorvan::text

/*
 * Decodes and encodes UTF-8 one rune at a time. DecodeRune does the checking; counting, truncating
 * and validating step through a text by the size it returns. That size is at least 1 for a text
 * that is not empty, which is what makes their loops end.
 */
#include "gotext/utf8.h"

namespace gotext {

DecodedRune DecodeRune(std::string_view text) {
  if (text.empty()) return {kRuneError, 0};
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  if (first < 0x80) return {first, 1};
  size_t size;
  Rune rune;
  // The second byte's range excludes overlong forms, surrogates and runes
  // above U+10FFFF without decoding them first.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so they end
  // in the last branch together with stray continuation bytes.
  if (first >= 0xC2 && first <= 0xDF) {
    size = 2, rune = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    size = 3, rune = first & 0x0F;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    size = 4, rune = first & 0x07;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return {kRuneError, 1};
  }
  // The length is tested first, because byte(1) must not be read past the end.
  if (text.size() < size || byte(1) < low || byte(1) > high) return {kRuneError, 1};
  for (size_t i = 1; i < size; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {kRuneError, 1};
    // Each continuation byte adds six bits: E2 82 AC starts at 2, becomes 0x82 and ends as 0x20AC.
    rune = (rune << 6) | (byte(i) & 0x3F);
  }
  return {rune, size};
}

DecodedRune DecodeLastRune(std::string_view text) {
  if (text.empty()) return {kRuneError, 0};
  // Back over at most three continuation bytes to a possible first byte.
  size_t start = text.size() - 1;
  const size_t limit = text.size() >= 4 ? text.size() - 4 : 0;
  while (start > limit && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const DecodedRune d = DecodeRune(text.substr(start));
  // The rune has to reach the end exactly. In C3 A9 A9 decoding starts at C3 and takes two of the
  // three bytes, so the last A9 belongs to no rune and is invalid.
  if (start + d.size != text.size()) return {kRuneError, 1};
  return d;
}

void AppendRune(std::string& out, Rune r) {
  if (!IsValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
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

size_t RuneCount(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); i += DecodeRune(text.substr(i)).size) ++n;
  return n;
}

// Cuts only between runes, never inside an encoded one; an invalid byte counts as one rune.
std::string_view TruncateRunes(std::string_view text, size_t runes) {
  size_t i = 0;
  for (size_t n = 0; n < runes && i < text.size(); ++n) i += DecodeRune(text.substr(i)).size;
  return text.substr(0, i);
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const DecodedRune d = DecodeRune(text.substr(i));
    if (d.invalid()) return false;
    i += d.size;
  }
  return true;
}

}  // namespace gotext

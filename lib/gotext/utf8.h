#pragma once

// UTF-8 as the reference language reads and writes it: an invalid or
// truncated sequence, an overlong form or an encoded surrogate decodes as
// kRuneError one byte at a time; runes that are not valid encode as kRuneError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gotext {

using Rune = int32_t;

constexpr Rune kRuneError = 0xFFFD;
constexpr Rune kMaxRune = 0x10FFFF;

struct DecodedRune {
  Rune rune;    // kRuneError for an invalid sequence
  size_t size;  // bytes consumed: 1 for an invalid sequence, 0 for empty text
  // True for the one-byte kRuneError of an invalid sequence (an encoded
  // U+FFFD is valid).
  bool invalid() const { return rune == kRuneError && size == 1; }
};

inline bool IsValidRune(Rune r) {
  return (r >= 0 && r < 0xD800) || (r > 0xDFFF && r <= kMaxRune);
}

// The rune that starts `text`.
DecodedRune DecodeRune(std::string_view text);
// The rune that ends `text`.
DecodedRune DecodeLastRune(std::string_view text);

void AppendRune(std::string& out, Rune rune);
size_t RuneCount(std::string_view text);
// The first `runes` runes of `text` (all of it when it has fewer).
std::string_view TruncateRunes(std::string_view text, size_t runes);
bool IsValidUtf8(std::string_view text);

}  // namespace gotext

/*
 * Answers category and case questions about runes from sorted tables of runs, and maps or trims
 * whole texts with the answers. Most predicates look up the rune's Category and test it against a
 * range of the enum, so they depend on the order of its members. Runes and texts share MapCase for
 * case mapping; the text functions decode as they go, so that invalid bytes can be told apart and
 * kept.
 */
#include "gotext/unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace gotext {
namespace {

struct CaseRun {
  uint32_t lo;
  uint32_t hi;
  int32_t to_upper;  // a delta, or kAlternating
  int32_t to_lower;
};

#include "gotext/unicode_tables.inc"

bool Between(Category c, Category first, Category last) {
  return c >= first && c <= last;
}

enum class Direction { kUpper, kLower };

// The search finds the first run that starts after `r`, so the run before it is the only
// candidate, and its `hi` tells whether `r` lies inside. A negative rune takes the ASCII branch
// and comes back unchanged.
Rune MapCase(Rune r, Direction direction) {
  if (r < 0x80) {
    if (direction == Direction::kUpper) return r >= 'a' && r <= 'z' ? r - 32 : r;
    return r >= 'A' && r <= 'Z' ? r + 32 : r;
  }
  const auto* end = std::end(kCaseRuns);
  const auto* it = std::upper_bound(std::begin(kCaseRuns), end, r, [](Rune value, const CaseRun& run) {
    return value < static_cast<Rune>(run.lo);
  });
  if (it == std::begin(kCaseRuns)) return r;
  --it;
  if (r > static_cast<Rune>(it->hi)) return r;
  // Upper and lower forms take turns, with the upper one at even offsets from `lo`: to upper,
  // offset 3 becomes 2; to lower, offset 2 becomes 3.
  if (it->to_upper == kAlternating) {
    const bool is_upper = (r - static_cast<Rune>(it->lo)) % 2 == 0;
    if (direction == Direction::kUpper) return is_upper ? r : r - 1;
    return is_upper ? r + 1 : r;
  }
  return r + (direction == Direction::kUpper ? it->to_upper : it->to_lower);
}

std::string MapText(std::string_view text, Direction direction) {
  // ASCII maps byte for byte: done in place over a copy up to the first
  // byte that is not.
  size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::string out(text.substr(0, ascii));
  for (char& c : out) c = static_cast<char>(MapCase(static_cast<unsigned char>(c), direction));
  text.remove_prefix(ascii);
  if (text.empty()) return out;
  // An estimate only, as mapping can change the encoded length: U+0130 takes two bytes, its lower
  // case i takes one.
  out.reserve(out.size() + text.size());
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      out += static_cast<char>(MapCase(c, direction));
      text.remove_prefix(1);
      continue;
    }
    const DecodedRune d = DecodeRune(text);
    if (d.invalid()) {
      out += text.front();
    } else {
      AppendRune(out, MapCase(d.rune, direction));
    }
    text.remove_prefix(d.size);
  }
  return out;
}

}  // namespace

Category CategoryOf(Rune r) {
  if (r < 0 || r > kMaxRune) return Category::kCn;
  // An entry packs the first rune of a run above its category in the low byte. With that byte at
  // 0xFF the key sorts after an entry that starts at `r` itself, so the entry before the result
  // covers `r`. The table has to start at rune 0, or `it - 1` would fall outside it.
  const uint32_t key = (static_cast<uint32_t>(r) << 8) | 0xFF;
  const auto* it = std::upper_bound(std::begin(kCategoryRuns), std::end(kCategoryRuns), key);
  return static_cast<Category>(*(it - 1) & 0xFF);
}

bool IsGraphic(Rune r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return Between(CategoryOf(r), Category::kLu, Category::kZs);
}

bool IsPrint(Rune r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  // Zs lies beyond this range, so U+00A0 is graphic but does not print.
  return Between(CategoryOf(r), Category::kLu, Category::kSo);
}

bool IsSpace(Rune r) {
  if (r < 0x80) return (r >= 0x09 && r <= 0x0D) || r == ' ';
  if (r == 0x85) return true;
  return Between(CategoryOf(r), Category::kZs, Category::kZp);
}

bool IsLetter(Rune r) {
  return Between(CategoryOf(r), Category::kLu, Category::kLo);
}

bool IsDigit(Rune r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return CategoryOf(r) == Category::kNd;
}

bool IsUpper(Rune r) {
  return CategoryOf(r) == Category::kLu;
}

bool IsLower(Rune r) {
  return CategoryOf(r) == Category::kLl;
}

bool IsTitle(Rune r) {
  return CategoryOf(r) == Category::kLt;
}

Rune ToUpper(Rune r) {
  return MapCase(r, Direction::kUpper);
}

Rune ToLower(Rune r) {
  return MapCase(r, Direction::kLower);
}

std::string ToUpperText(std::string_view text) {
  return MapText(text, Direction::kUpper);
}

std::string ToLowerText(std::string_view text) {
  return MapText(text, Direction::kLower);
}

// The result is a view into `text` and lives no longer than its storage.
std::string_view TrimSpace(std::string_view text) {
  while (!text.empty()) {
    const DecodedRune d = DecodeRune(text);
    if (d.invalid() || !IsSpace(d.rune)) break;
    text.remove_prefix(d.size);
  }
  while (!text.empty()) {
    const DecodedRune d = DecodeLastRune(text);
    if (d.invalid() || !IsSpace(d.rune)) break;
    text.remove_suffix(d.size);
  }
  return text;
}

}  // namespace gotext

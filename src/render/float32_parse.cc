/*
 * Parses a float in three steps: infinity and nan are matched by name, a scanner checks the syntax
 * of anything else, and only a literal that passes goes to strtof, without its underscores. The
 * check must come first because strtof skips leading spaces and quietly stops at the first
 * character it cannot use.
 */
#include "render/float32_parse.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "text/quote.h"

namespace zorvan::render {
namespace {

Error ParseError(std::string_view text, std::string_view reason) {
  return Error("strconv.ParseFloat: parsing " + text::Quote(text) + ": " + std::string(reason));
}

// Only text is folded, so lower must already be in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

bool IsDigit(char c, bool hex) {
  return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
}

// Underscores may only separate digits (a base prefix counts as a digit).
bool UnderscoresSeparateDigits(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool hex = false;
  // Kind of the previous character: '0' for a digit or base prefix, '_' for an underscore, '!' for
  // anything else, '^' at the start. So "1_000" passes, while "_1", "1__0" and "1_.5" fail.
  char saw = '^';
  if (s.size() - i >= 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
    saw = '0';
  }
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i], hex)) {
      saw = '0';
    } else if (s[i] == '_') {
      if (saw != '0') return false;
      saw = '_';
    } else {
      if (saw == '_') return false;
      saw = '!';
    }
  }
  return saw != '_';
}

// Checks the literal's syntax; sets has_underscores when it uses separators.
bool IsValidLiteral(std::string_view s, bool& has_underscores) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool hex = false;
  if (s.size() - i >= 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  bool saw_digits = false;
  bool saw_dot = false;
  for (; i < s.size(); ++i) {
    // Underscores are only noted here; UnderscoresSeparateDigits judges their places.
    if (s[i] == '_') {
      has_underscores = true;
    } else if (s[i] == '.') {
      if (saw_dot) return false;
      saw_dot = true;
    } else if (IsDigit(s[i], hex)) {
      saw_digits = true;
    } else {
      break;
    }
  }
  if (!saw_digits) return false;
  // In hexadecimal 'e' is a digit, so 'p' marks the exponent.
  const char exponent_mark = hex ? 'p' : 'e';
  if (i < s.size() && std::tolower(static_cast<unsigned char>(s[i])) == exponent_mark) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // The exponent is decimal in both forms and must start with a digit: "1e" and "1e_5" fail
    // here.
    if (i >= s.size() || !IsDigit(s[i], false)) return false;
    for (; i < s.size() && (IsDigit(s[i], false) || s[i] == '_'); ++i) {
      if (s[i] == '_') has_underscores = true;
    }
  } else if (hex) {
    // A hexadecimal literal needs its exponent: "0x1p4" is 16, but "0x1" is refused.
    return false;
  }
  return i == s.size();
}

}  // namespace

Result<float> ParseFloat32(std::string_view text) {
  std::string_view unsigned_part = text;
  bool negative = false;
  if (!unsigned_part.empty() && (unsigned_part[0] == '+' || unsigned_part[0] == '-')) {
    negative = unsigned_part[0] == '-';
    unsigned_part.remove_prefix(1);
  }
  if (EqualsIgnoringCase(unsigned_part, "inf") || EqualsIgnoringCase(unsigned_part, "infinity")) {
    return negative ? -INFINITY : INFINITY;
  }
  // Compared with its sign, so "-nan" does not match and then fails the syntax check.
  if (EqualsIgnoringCase(text, "nan")) return NAN;

  bool has_underscores = false;
  if (!IsValidLiteral(text, has_underscores) || (has_underscores && !UnderscoresSeparateDigits(text))) {
    return ParseError(text, "invalid syntax");
  }
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != '_') digits += c;
  }
  const float value = std::strtof(digits.c_str(), nullptr);
  // Infinity by name has returned above, so an infinite result means overflow, as for "1e39". A
  // number too small for a float is not an error.
  if (std::isinf(value)) return ParseError(text, "value out of range");
  return value;
}

}  // namespace zorvan::render

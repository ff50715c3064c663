/*
 * Parses integers and floats and words the errors. ParseInt strips the sign and leaves the digits
 * to ParseUint, then fits the magnitude into the signed range. ParseFloat handles the named values
 * itself, checks the grammar with ReadFloatShape, and only then lets FromChars convert through
 * std::from_chars, whose own grammar is different. Both paths accept underscores while scanning
 * and judge their positions afterwards with UnderscoresOk, on text that still has its base prefix.
 */
#include "gotext/parse_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "gotext/quote.h"

namespace gotext {
namespace {

// Setting this bit folds letters to lower case, and only a letter can give a result from a to z.
// Other bytes change too: 0x10 becomes '0', so digits must be tested on the original character.
char Lower(char c) {
  return static_cast<char>(c | 0x20);
}

bool IsDecimal(char c) {
  return c >= '0' && c <= '9';
}

// Underscores may only separate digits; a base prefix counts as a digit.
bool UnderscoresOk(std::string_view s) {
  // The kind of the last character: '^' at the start, '0' for a digit or prefix, '_' for an
  // underscore, '!' for anything else. An underscore needs '0' before it and a digit after it.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    if (IsDecimal(s[i]) || (hex && Lower(s[i]) >= 'a' && Lower(s[i]) <= 'f')) {
      saw = '0';
      continue;
    }
    if (s[i] == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

// `lower` must consist of lower case letters, as only `text` is folded.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lower[i]) return false;
  return true;
}

// The shape of a float literal, checked as the reference checks it.
struct FloatShape {
  bool hex = false;
  bool underscores = false;
  bool nonzero_mantissa = false;
  // The power of the base of the leading digit, roughly: positive means
  // too large when out of range, negative too small.
  int64_t magnitude = 0;
};

// Returns false unless the whole text is one number. It also notes what FromChars needs: which
// format to use, whether to drop underscores, and on which side an out-of-range value lies.
bool ReadFloatShape(std::string_view s, FloatShape& shape) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (s.size() - i >= 2 && s[i] == '0' && Lower(s[i + 1]) == 'x') {
    shape.hex = true;
    i += 2;
  }
  bool saw_digits = false;
  bool saw_dot = false;
  int64_t integer_digits = 0;
  int64_t leading_fraction_zeros = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      shape.underscores = true;
    } else if (c == '.') {
      if (saw_dot) break;
      saw_dot = true;
    } else if (IsDecimal(c) || (shape.hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw_digits = true;
      if (c != '0') shape.nonzero_mantissa = true;
      // Leading zeros do not count: "00120" has 3 integer digits, while "0.001" has 2 leading
      // fraction zeros.
      if (!saw_dot && shape.nonzero_mantissa) ++integer_digits;
      if (saw_dot && !shape.nonzero_mantissa) ++leading_fraction_zeros;
    } else {
      break;
    }
  }
  if (!saw_digits) return false;
  int64_t exponent = 0;
  if (i < s.size() && Lower(s[i]) == (shape.hex ? 'p' : 'e')) {
    ++i;
    int64_t sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
    if (i >= s.size() || !IsDecimal(s[i])) return false;
    for (; i < s.size() && (IsDecimal(s[i]) || s[i] == '_'); ++i) {
      if (s[i] == '_') {
        // The cap keeps the exponent below a million, so a long run of digits cannot overflow it;
        // the digits are still consumed.
        shape.underscores = true;
      } else if (exponent < 100000) {
        exponent = exponent * 10 + (s[i] - '0');
      }
    }
    exponent *= sign;
  } else if (shape.hex) {
    return false;
  }
  if (i != s.size()) return false;
  const int64_t digits = integer_digits > 0 ? integer_digits : -leading_fraction_zeros;
  // A hexadecimal digit is worth four powers of two. "1e400" gives 1 + 400 = 401, "1e-400" gives 1
  // - 400 = -399, and "0x10p3" gives 2 * 4 + 3 = 11.
  shape.magnitude = (shape.hex ? digits * 4 : digits) + exponent;
  return !shape.underscores || UnderscoresOk(s);
}

template <typename F>
Parsed<double> FromChars(std::string_view s, const FloatShape& shape) {
  const bool negative = s.front() == '-';
  // std::from_chars takes neither a plus sign nor a 0x prefix, and a minus would stand in front of
  // the prefix, so the sign is removed here and applied at the end.
  if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
  if (shape.hex) s.remove_prefix(2);
  // Declared outside the block because `s` may point into it until the conversion is done.
  std::string without_underscores;
  if (shape.underscores) {
    for (char c : s)
      if (c != '_') without_underscores += c;
    s = without_underscores;
  }
  F value{};
  const auto format = shape.hex ? std::chars_format::hex : std::chars_format::general;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, format);
  Parsed<double> parsed;
  // std::from_chars leaves `value` untouched when out of range and does not say in which
  // direction, so the shape decides. An underflow keeps the default 0 without an error.
  if (ec == std::errc::result_out_of_range || (ec == std::errc() && std::isinf(value))) {
    // Out of range either way: too large is an error, too small is zero.
    if (shape.nonzero_mantissa && shape.magnitude > 0) {
      parsed.value = std::numeric_limits<double>::infinity();
      parsed.error = NumError::kRange;
    }
  } else if (ec != std::errc() || end != s.data() + s.size()) {
    parsed.error = NumError::kSyntax;
  } else {
    parsed.value = value;
  }
  // Applied to zero and infinity as well, so "-1e-50" read as a float gives -0.0.
  if (negative) parsed.value = -parsed.value;
  return parsed;
}

}  // namespace

Parsed<uint64_t> ParseUint(std::string_view s, int base, int bits) {
  Parsed<uint64_t> parsed;
  if (s.empty()) return parsed.error = NumError::kSyntax, parsed;
  const bool base0 = base == 0;
  const std::string_view s0 = s;
  if (base == 0) {
    base = 10;
    if (s[0] == '0') {
      // A prefix needs a digit after it. "0x" therefore falls through to octal, where x is no
      // digit, while a lone "0" leaves nothing to read and gives 0.
      if (s.size() >= 3 && Lower(s[1]) == 'b') {
        base = 2, s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
        base = 8, s.remove_prefix(2);
      } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
        base = 16, s.remove_prefix(2);
      } else {
        base = 8, s.remove_prefix(1);
      }
    }
  } else if (base < 2 || base > 36) {
    return parsed.error = NumError::kBase, parsed;
  }
  if (bits == 0) bits = 64;
  if (bits < 0 || bits > 64) return parsed.error = NumError::kBitSize, parsed;
  const uint64_t max = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
  // The smallest n whose product with the base no longer fits 64 bits; for base 10 it is
  // 1844674407370955162.
  const uint64_t cutoff = UINT64_MAX / static_cast<uint64_t>(base) + 1;
  bool underscores = false;
  uint64_t n = 0;
  for (const char c : s) {
    int digit;
    if (c == '_' && base0) {
      underscores = true;
      continue;
    } else if (IsDecimal(c)) {
      digit = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      digit = Lower(c) - 'a' + 10;
    } else {
      return parsed.error = NumError::kSyntax, parsed;
    }
    if (digit >= base) return parsed.error = NumError::kSyntax, parsed;
    // The reference reports overflow as soon as it happens, before any bad
    // character further on.
    if (n >= cutoff) return Parsed<uint64_t>{max, NumError::kRange};
    n *= static_cast<uint64_t>(base);
    const uint64_t next = n + static_cast<uint64_t>(digit);
    // The first test catches a sum that wrapped, the second one that passes a narrower width: with
    // 8 bits, "256" reaches 250 + 6 and returns 255 with kRange.
    if (next < n || next > max) return Parsed<uint64_t>{max, NumError::kRange};
    n = next;
  }
  // Checked against the text before the prefix was removed, because "0x_1F" is valid and "_1F" is
  // not.
  if (underscores && !UnderscoresOk(s0)) return parsed.error = NumError::kSyntax, parsed;
  parsed.value = n;
  return parsed;
}

Parsed<int64_t> ParseInt(std::string_view s, int base, int bits) {
  Parsed<int64_t> parsed;
  if (s.empty()) return parsed.error = NumError::kSyntax, parsed;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const Parsed<uint64_t> magnitude = ParseUint(s, base, bits);
  // A range error is not returned yet, since its value is the unsigned bound. With 8 bits, "300"
  // comes back as 255 and is then clamped to 127, "-300" to -128.
  if (magnitude.error != NumError::kNone && magnitude.error != NumError::kRange) {
    parsed.error = magnitude.error;
    return parsed;
  }
  // ParseUint replaced 0 only in its own copy; without this the shift below would be by -1.
  if (bits == 0) bits = 64;
  const uint64_t cutoff = uint64_t{1} << (bits - 1);
  if (!negative && magnitude.value >= cutoff) return {static_cast<int64_t>(cutoff - 1), NumError::kRange};
  if (negative && magnitude.value > cutoff) return {static_cast<int64_t>(0 - cutoff), NumError::kRange};
  // Negated while unsigned, because 2^63 has no positive int64_t to negate.
  parsed.value = negative ? static_cast<int64_t>(0 - magnitude.value) : static_cast<int64_t>(magnitude.value);
  return parsed;
}

Parsed<double> ParseFloat(std::string_view s, int bits) {
  std::string_view body = s;
  double sign = 1;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    sign = body[0] == '-' ? -1 : 1;
    body.remove_prefix(1);
  }
  if (EqualsIgnoringCase(body, "inf") || EqualsIgnoringCase(body, "infinity"))
    return {sign * std::numeric_limits<double>::infinity(), NumError::kNone};
  // Compares the text with its sign, so "+nan" is not accepted, unlike "+inf".
  if (EqualsIgnoringCase(s, "nan")) return {std::numeric_limits<double>::quiet_NaN(), NumError::kNone};
  FloatShape shape;
  if (!ReadFloatShape(s, shape)) return {0, NumError::kSyntax};
  return bits == 32 ? FromChars<float>(s, shape) : FromChars<double>(s, shape);
}

std::string NumErrorMessage(std::string_view function, std::string_view text, NumError error, int base,
                            int bits) {
  std::string reason;
  switch (error) {
    case NumError::kNone: return "";
    case NumError::kSyntax: reason = "invalid syntax"; break;
    case NumError::kRange: reason = "value out of range"; break;
    case NumError::kBase: reason = "invalid base " + std::to_string(base); break;
    case NumError::kBitSize: reason = "invalid bit size " + std::to_string(bits); break;
  }
  // Quote escapes the text, so a newline in the input does not break the message across lines.
  return "strconv." + std::string(function) + ": parsing " + Quote(text) + ": " + reason;
}

}  // namespace gotext

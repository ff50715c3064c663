/*
 * Turns duration text into signed nanoseconds, or into an error message that quotes the input.
 * ParseDuration strips the sign, then consumes number and unit groups from the front of one
 * shrinking view, adding each to an unsigned total. The helpers advance that view past the digits
 * they read, so they must be called in text order: whole part, point, fraction, unit. The sign is
 * applied last, because the negative range reaches one further than the positive.
 */
#include "gotext/parse_duration.h"

#include <array>
#include <utility>

namespace gotext {
namespace {

// 2^63, the magnitude of the smallest int64_t and one more than the largest. Only a negative
// duration may end on it.
constexpr uint64_t kLimit = uint64_t{1} << 63;

// The time package quotes with its own rule: every byte outside printable
// ASCII as \xNN, quotes and backslashes escaped.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15; a negative char would index
    // before the table.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || byte < 0x20) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The leading digits as an integer; false on overflow.
bool LeadingInt(std::string_view& text, uint64_t& value) {
  value = 0;
  size_t i = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Tested before multiplying, so the product cannot wrap. The last digit can still pass the
    // limit: 922337203685477580 passes this test, but a following 9 gives 9223372036854775809,
    // which the second test refuses.
    if (value > kLimit / 10) return false;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > kLimit) return false;
  }
  text.remove_prefix(i);
  return true;
}

// The leading digits of a fraction, with the power of ten they are scaled by;
// digits past what 63 bits hold only lose precision.
void LeadingFraction(std::string_view& text, uint64_t& value, double& scale) {
  value = 0;
  scale = 1;
  bool overflow = false;
  size_t i = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    // Goes on consuming digits without using them, so that the view ends up at the unit.
    if (overflow) continue;
    if (value > (kLimit - 1) / 10) {
      overflow = true;
      continue;
    }
    const uint64_t next = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (next > kLimit) {
      overflow = true;
      continue;
    }
    value = next;
    // Grows only with digits that were kept, so value / scale remains the fraction: "05" gives 5
    // and 100.
    scale *= 10;
  }
  text.remove_prefix(i);
}

// Matches the whole name, case included; 0 means unknown, which is free because no unit is worth
// 0.
uint64_t UnitNanoseconds(std::string_view unit) {
  static constexpr std::array<std::pair<std::string_view, uint64_t>, 8> kUnits = {{
      {"ns", 1},
      {"us", 1'000},
      {"\u00b5s", 1'000},  // micro sign
      {"\u03bcs", 1'000},  // Greek small letter mu
      {"ms", 1'000'000},
      {"s", 1'000'000'000},
      {"m", 60'000'000'000},
      {"h", 3'600'000'000'000},
  }};
  for (const auto& [name, nanoseconds] : kUnits) {
    if (name == unit) return nanoseconds;
  }
  return 0;
}

ParsedDuration Failed(std::string message) {
  return {0, std::move(message)};
}

}  // namespace

ParsedDuration ParseDuration(std::string_view text) {
  const std::string invalid = "time: invalid duration " + Quoted(text);
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // The one number allowed without a unit, with or without a sign; "00" goes on to the missing
  // unit error.
  if (rest == "0") return {};
  if (rest.empty()) return Failed(invalid);

  uint64_t total = 0;
  while (!rest.empty()) {
    // Can only fail on the first group, since the unit scan below stops at a digit, a point or the
    // end.
    if (!(rest.front() == '.' || IsDigit(rest.front()))) return Failed(invalid);
    const size_t before = rest.size();
    uint64_t whole = 0;
    if (!LeadingInt(rest, whole)) return Failed(invalid);
    // Judged by length, because a value of 0 does not tell "0.s" from ".s".
    const bool digitsBefore = rest.size() != before;
    bool digitsAfter = false;
    uint64_t fraction = 0;
    double scale = 1;
    if (!rest.empty() && rest.front() == '.') {
      rest.remove_prefix(1);
      const size_t afterPoint = rest.size();
      LeadingFraction(rest, fraction, scale);
      digitsAfter = rest.size() != afterPoint;
    }
    if (!digitsBefore && !digitsAfter) return Failed(invalid);

    size_t unitLength = 0;
    while (unitLength < rest.size() && rest[unitLength] != '.' && !IsDigit(rest[unitLength])) ++unitLength;
    if (unitLength == 0) return Failed("time: missing unit in duration " + Quoted(text));
    const std::string_view unitName = rest.substr(0, unitLength);
    rest.remove_prefix(unitLength);
    const uint64_t unit = UnitNanoseconds(unitName);
    if (unit == 0) {
      return Failed("time: unknown unit " + Quoted(unitName) + " in duration " + Quoted(text));
    }

    // Dividing the limit avoids a wrapped product: for hours the quotient is 2562047, so
    // "2562048h" fails here.
    if (whole > kLimit / unit) return Failed(invalid);
    whole *= unit;
    // For "1.5h" the fraction is 5 and the scale 10, which adds 1'800'000'000'000. The cast drops
    // what is below a nanosecond, so "1.9ns" gives 1.
    if (fraction > 0) {
      // A double keeps fractions of an hour exact to the nanosecond.
      whole += static_cast<uint64_t>(static_cast<double>(fraction) * (static_cast<double>(unit) / scale));
      if (whole > kLimit) return Failed(invalid);
    }
    total += whole;
    if (total > kLimit) return Failed(invalid);
  }
  // Negated while unsigned, which is defined even for 2^63; that total becomes the smallest
  // int64_t.
  if (negative) return {static_cast<int64_t>(-total), ""};
  if (total > kLimit - 1) return Failed(invalid);
  return {static_cast<int64_t>(total), ""};
}

}  // namespace gotext

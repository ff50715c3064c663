/*
 * Checks the number parsers through tables of text, settings, expected value and expected error,
 * then the wording of the messages. Values are compared on failure too, because a range error must
 * carry the bound or infinity while the other errors carry 0. Single precision has a table of its
 * own, which also checks the sign of zero.
 */
#include "gotext/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gotext {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// `value` is int64_t because the table goes through ParseInt; ParseUint is called separately below
// it.
struct IntCase {
  std::string_view text;
  int base;
  int bits;
  int64_t value;
  NumError error;
};

TEST(ParseNumberTest, ParsesIntegers) {
  // Prefixes and underscores are read only with base 0, which is why "1_000" appears twice with
  // different outcomes. "08" fails because the leading 0 selects octal. With 8 bits the range is
  // -128 to 127, so "128" is clamped and "-128" is exact.
  const IntCase cases[] = {
      {"0x_1F", 0, 64, 31, NumError::kNone},
      {"0o17", 0, 64, 15, NumError::kNone},
      {"017", 0, 64, 15, NumError::kNone},
      {"0b101", 0, 64, 5, NumError::kNone},
      {"1_000", 0, 64, 1000, NumError::kNone},
      {"-0", 0, 64, 0, NumError::kNone},
      {"+12", 10, 64, 12, NumError::kNone},
      {"zz", 36, 64, 1295, NumError::kNone},
      {"1_000", 10, 64, 0, NumError::kSyntax},  // separators only with base 0
      {"1__0", 0, 64, 0, NumError::kSyntax},
      {"_1", 0, 64, 0, NumError::kSyntax},
      {"1_", 0, 64, 0, NumError::kSyntax},
      {"08", 0, 64, 0, NumError::kSyntax},
      {"0x", 0, 64, 0, NumError::kSyntax},
      {"", 0, 64, 0, NumError::kSyntax},
      {"-", 0, 64, 0, NumError::kSyntax},
      {"1 ", 0, 64, 0, NumError::kSyntax},
      {"9223372036854775807", 0, 64, INT64_MAX, NumError::kNone},
      {"9223372036854775808", 0, 64, INT64_MAX, NumError::kRange},
      {"-9223372036854775808", 0, 64, INT64_MIN, NumError::kNone},
      {"-9223372036854775809", 0, 64, INT64_MIN, NumError::kRange},
      {"99999999999999999999x", 0, 64, INT64_MAX, NumError::kRange},  // overflow is seen first
      {"128", 0, 8, 127, NumError::kRange},
      {"-128", 0, 8, -128, NumError::kNone},
      {"1", 1, 64, 0, NumError::kBase},
      {"1", 0, 65, 0, NumError::kBitSize},
  };
  for (const IntCase& c : cases) {
    const Parsed<int64_t> parsed = ParseInt(c.text, c.base, c.bits);
    EXPECT_EQ(parsed.value, c.value) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
  // The largest unsigned value lies beyond what ParseInt can return. One more is out of range, and
  // a minus sign is a syntax error because ParseUint does not read signs.
  EXPECT_EQ(ParseUint("18446744073709551615", 0, 64).value, UINT64_MAX);
  EXPECT_EQ(ParseUint("18446744073709551616", 0, 64).error, NumError::kRange);
  EXPECT_EQ(ParseUint("-1", 0, 64).error, NumError::kSyntax);
}

// `value` is double even when `bits` is 32, so those rows expect the nearest float widened to
// double, which for "0.1" differs from the double 0.1.
struct FloatCase {
  std::string_view text;
  int bits;
  double value;
  NumError error;
};

TEST(ParseNumberTest, ParsesFloats) {
  // Too large and too small are treated differently: "1e400" is an infinity with kRange, "1e-400"
  // a plain 0 without an error. "0b1" fails because floats have no binary prefix, so reading stops
  // at the b.
  const FloatCase cases[] = {
      {"1.5", 64, 1.5, NumError::kNone},
      {"+.5e1", 64, 5, NumError::kNone},
      {"1_000.5", 64, 1000.5, NumError::kNone},
      {"0x1.8p1", 64, 3, NumError::kNone},
      {"0x_1p-2", 64, 0.25, NumError::kNone},
      {"-Inf", 64, -kInf, NumError::kNone},
      {"infinity", 64, kInf, NumError::kNone},
      {"1e400", 64, kInf, NumError::kRange},
      {"-1e400", 64, -kInf, NumError::kRange},
      {"1e-400", 64, 0, NumError::kNone},
      {"3.4028236e38", 32, kInf, NumError::kRange},
      {"0.1", 32, static_cast<double>(0.1f), NumError::kNone},
      // Rounded once, to single precision: via double it would round up.
      {"1.00000005960464477550", 32, static_cast<double>(1.0000001f), NumError::kNone},
      {"0x1p", 64, 0, NumError::kSyntax},
      {"0x1.8", 64, 0, NumError::kSyntax},
      {"1e", 64, 0, NumError::kSyntax},
      {"1_.5", 64, 0, NumError::kSyntax},
      {"1..5", 64, 0, NumError::kSyntax},
      {"0b1", 64, 0, NumError::kSyntax},
      {"infin", 64, 0, NumError::kSyntax},
      {"+nan", 64, 0, NumError::kSyntax},
      {" 1", 64, 0, NumError::kSyntax},
      {"", 64, 0, NumError::kSyntax},
      {".", 64, 0, NumError::kSyntax},
  };
  for (const FloatCase& c : cases) {
    const Parsed<double> parsed = ParseFloat(c.text, c.bits);
    EXPECT_EQ(parsed.value, c.value) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
  // Kept out of the table because NaN does not compare equal to itself.
  EXPECT_TRUE(std::isnan(ParseFloat("NaN", 64).value));
}

TEST(ParseNumberTest, ReadsTheSingleFloatGrammar) {
  const std::pair<std::string_view, float> valid[] = {
      {"1.2", 1.2f},    {".5", 0.5f},          {"5.", 5.0f},    {"1_0", 10.0f},
      {"1e1_0", 1e10f}, {"0x1p3", 8.0f},       {"0X1p2", 4.0f}, {"0x.8p1", 1.0f},
      {"0x_1p0", 1.0f}, {"-1.5e+3", -1500.0f}, {"1e-50", 0.0f}, {"-1e-50", -0.0f},
  };
  for (const auto& [text, want] : valid) {
    const Parsed<double> parsed = ParseFloat(text, 32);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(parsed.value, static_cast<double>(want)) << text;
    // The sign needs its own check, since -0.0 == 0.0 holds and the comparison above would accept
    // either zero for "-1e-50".
    EXPECT_EQ(std::signbit(parsed.value), std::signbit(want)) << text;
  }
  // "1e_1" fails because the exponent must begin with a digit, "0x1_p0" because the underscore is
  // not followed by one. "1f" fails because f is a digit only after 0x.
  for (std::string_view bad :
       {"",     ".",      " 1",   "1 ",  "1e",      "1e_1",  "_1",  "1_", "1__0", "1_.5", "0x1.8",
        "0xp1", "0x1_p0", "+nan", "0b1", "infinit", "1.2.3", "1e+", "0x", "--1",  "1f"}) {
    EXPECT_EQ(ParseFloat(bad, 32).error, NumError::kSyntax) << bad;
  }
}

TEST(ParseNumberTest, WritesTheReferenceMessages) {
  // The newline must appear as a backslash and an n, as in a quoted literal.
  EXPECT_EQ(NumErrorMessage("ParseInt", "1\n", NumError::kSyntax),
            "strconv.ParseInt: parsing \"1\\n\": invalid syntax");
  EXPECT_EQ(NumErrorMessage("ParseFloat", "1e400", NumError::kRange),
            "strconv.ParseFloat: parsing \"1e400\": value out of range");
  EXPECT_EQ(NumErrorMessage("ParseInt", "1", NumError::kBase, 1),
            "strconv.ParseInt: parsing \"1\": invalid base 1");
  // `bits` is the last parameter, so a base has to be passed to reach it; the message shows only
  // the bit size.
  EXPECT_EQ(NumErrorMessage("ParseInt", "1", NumError::kBitSize, 0, 65),
            "strconv.ParseInt: parsing \"1\": invalid bit size 65");
}

}  // namespace
}  // namespace gotext

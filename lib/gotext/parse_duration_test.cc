/*
 * Runs a table of texts through ParseDuration and compares both the nanoseconds and the exact
 * error message. Accepted rows expect an empty message, and rejected rows expect 0 nanoseconds, so
 * a partial total must not leak out with an error.
 */
#include "gotext/parse_duration.h"

#include <gtest/gtest.h>

#include <limits>

namespace gotext {
namespace {

// An empty `error` marks a text that must be accepted.
struct DurationCase {
  std::string_view text;
  int64_t nanoseconds;
  std::string_view error;
};

// Each answer as the reference's time.ParseDuration gives it.
TEST(ParseDurationTest, AgreesWithTheReference) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The overflow rows stop at different steps. "18446744073709551616s" fails while its digits are
  // read, "2562048h" when they are multiplied by the unit, and "9223372036854775808ns" only at the
  // end, where the missing minus sign makes 2^63 too large. The expected messages are raw strings,
  // so \xc3 in them stands for four characters and not for one byte.
  const DurationCase cases[] = {
      {"90s", 90'000'000'000, ""},
      {"10m", 600'000'000'000, ""},
      {"1h30m", 5'400'000'000'000, ""},
      {"1.5h", 5'400'000'000'000, ""},
      {"300ms", 300'000'000, ""},
      {"2h45m30.5s", 9'930'500'000'000, ""},
      {"3m0.000000001s", 180'000'000'001, ""},
      {"1us", 1000, ""},
      {"1\u00b5s", 1000, ""},
      {"1\u03bcs", 1000, ""},
      {"3ns", 3, ""},
      {"0.1ns", 0, ""},
      {"1.9ns", 1, ""},
      {".5s", 500'000'000, ""},
      {"00001s", 1'000'000'000, ""},
      {"1.0000000000000000000001s", 1'000'000'000, ""},
      {"0", 0, ""},
      {"-0", 0, ""},
      {"+0", 0, ""},
      {"0s", 0, ""},
      {"0.0s", 0, ""},
      {"-3s", -3'000'000'000, ""},
      {"+3s", 3'000'000'000, ""},
      {"9223372036854775807ns", kMax, ""},
      {"-9223372036854775808ns", kMin, ""},
      {"2562047h", 9'223'369'200'000'000'000, ""},
      {"", 0, R"(time: invalid duration "")"},
      {"-", 0, R"(time: invalid duration "-")"},
      {"abc", 0, R"(time: invalid duration "abc")"},
      {".s", 0, R"(time: invalid duration ".s")"},
      {"-.s", 0, R"(time: invalid duration "-.s")"},
      {" 1s", 0, R"(time: invalid duration " 1s")"},
      {"9223372036854775808ns", 0, R"(time: invalid duration "9223372036854775808ns")"},
      {"2562048h", 0, R"(time: invalid duration "2562048h")"},
      {"18446744073709551616s", 0, R"(time: invalid duration "18446744073709551616s")"},
      {"10", 0, R"(time: missing unit in duration "10")"},
      {"1.", 0, R"(time: missing unit in duration "1.")"},
      {"1.5", 0, R"(time: missing unit in duration "1.5")"},
      {"1s1", 0, R"(time: missing unit in duration "1s1")"},
      {"1x", 0, R"(time: unknown unit "x" in duration "1x")"},
      {"1S", 0, R"(time: unknown unit "S" in duration "1S")"},
      {"1e3s", 0, R"(time: unknown unit "e" in duration "1e3s")"},
      {"1 s", 0, R"(time: unknown unit " s" in duration "1 s")"},
      {"1h-1m", 0, R"(time: unknown unit "h-" in duration "1h-1m")"},
      {"1_0s", 0, R"(time: unknown unit "_" in duration "1_0s")"},
      {"\u00e9", 0, R"(time: invalid duration "\xc3\xa9")"},
      {"1\u00e9", 0, R"(time: unknown unit "\xc3\xa9" in duration "1\xc3\xa9")"},
      {R"("1")", 0, R"(time: invalid duration "\"1\"")"},
  };
  for (const DurationCase& c : cases) {
    const ParsedDuration parsed = ParseDuration(c.text);
    // Expectations rather than assertions, so one failing row does not hide the others; the text
    // printed with a failure identifies its row.
    EXPECT_EQ(parsed.error, c.error) << c.text;
    EXPECT_EQ(parsed.nanoseconds, c.nanoseconds) << c.text;
  }
}

}  // namespace
}  // namespace gotext

/*
 * Tests CheckJSONSyntax against a table of inputs with the exact reason expected for each, and
 * separately against very deep nesting. The table feeds one parameterised test, so every input is
 * reported as a test of its own.
 */
#include "cloud/json_syntax.h"

#include <gtest/gtest.h>

namespace zorvan::cloud {
namespace {

struct SyntaxCase {
  std::string input;
  std::string reason;  // empty: valid
};

// Adds nothing of its own; it only ties the table below to the test body.
class JSONSyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JSONSyntaxTest, ReasonReadsLikeGo) {
  const Status status = CheckJSONSyntax(GetParam().input);
  // An empty reason marks valid input, for which the message is printed if the check fails after
  // all.
  if (GetParam().reason.empty()) {
    EXPECT_TRUE(status.ok()) << status.error().message();
  } else {
    // Stops here if the input was accepted, since there would be no error to read below.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), GetParam().reason);
  }
}

// Inputs that stop inside a literal, number or escape expect a blank as the named character, as
// "tr" and "-" do, while those that stop inside a string or container expect "unexpected end of
// JSON input". The byte 0xC3 is expected back as the two bytes of U+00C3, and "01" fails only
// after its 0 has been taken as a whole value.
INSTANTIATE_TEST_SUITE_P(
    Inputs, JSONSyntaxTest,
    ::testing::Values(SyntaxCase{R"({"a":[1,-2.5e+3,true,false,null,"x\u00e9\n"],"b":{}})", ""},
                      SyntaxCase{" 0 ", ""}, SyntaxCase{"", "unexpected end of JSON input"},
                      SyntaxCase{"   ", "unexpected end of JSON input"},
                      SyntaxCase{"{", "unexpected end of JSON input"},
                      SyntaxCase{R"({"a":1)", "unexpected end of JSON input"},
                      SyntaxCase{R"("abc)", "unexpected end of JSON input"},
                      SyntaxCase{"x", "invalid character 'x' looking for beginning of value"},
                      SyntaxCase{"not json", "invalid character 'o' in literal null (expecting 'u')"},
                      SyntaxCase{R"({"a":1 x)", "invalid character 'x' after object key:value pair"},
                      SyntaxCase{"[1 2]", "invalid character '2' after array element"},
                      SyntaxCase{"{1}", "invalid character '1' looking for beginning of object key string"},
                      SyntaxCase{R"({"a" 1})", "invalid character '1' after object key"},
                      SyntaxCase{R"("a\q")", "invalid character 'q' in string escape code"},
                      SyntaxCase{R"("a\)", "invalid character ' ' in string escape code"},
                      SyntaxCase{R"("\u12g")", "invalid character 'g' in \\u hexadecimal character escape"},
                      SyntaxCase{"tr", "invalid character ' ' in literal true (expecting 'u')"},
                      SyntaxCase{"trux", "invalid character 'x' in literal true (expecting 'e')"},
                      SyntaxCase{"-", "invalid character ' ' in numeric literal"},
                      SyntaxCase{"1.x", "invalid character 'x' after decimal point in numeric literal"},
                      SyntaxCase{"1e+", "invalid character ' ' in exponent of numeric literal"},
                      SyntaxCase{"01", "invalid character '1' after top-level value"},
                      SyntaxCase{"[]]", "invalid character ']' after top-level value"},
                      SyntaxCase{"\"a\nb\"", "invalid character '\\n' in string literal"},
                      SyntaxCase{"'", "invalid character '\\'' looking for beginning of value"},
                      SyntaxCase{"\x01", "invalid character '\\x01' looking for beginning of value"},
                      SyntaxCase{"\xc3", "invalid character '\xc3\x83' looking for beginning of value"}));

// Guards the explicit stack in the scanner: a version that called itself for each level could
// crash on this input instead of returning a reason.
TEST(JSONSyntax, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  // 200000 levels are far beyond the limit of 10000, so the check fails among the opening brackets
  // and never reaches the closing ones.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const Status status = CheckJSONSyntax(deep);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "exceeded max depth");
  // 1000 levels, correctly closed, stay within the limit and must pass.
  EXPECT_TRUE(CheckJSONSyntax(std::string(1000, '[') + std::string(1000, ']')).ok());
}

}  // namespace
}  // namespace zorvan::cloud

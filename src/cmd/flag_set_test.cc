/*
 * Tests the flag value parsers, the parsing of command lines and the help listing. The parser
 * tests call the free functions with tables of texts. The fixture builds one set of five flags,
 * two of them bound to its own fields, so that its tests can look at what parsing returns and at
 * what reaches the bound fields. ValueForms builds a smaller set for each of its cases.
 */
#include "cmd/flag_set.h"

#include <gtest/gtest.h>

namespace zorvan::cmd {
namespace {

// The prefix picks the base, in either letter case, and a leading zero alone means octal: "017" is
// 15. Underscores may stand between digits and right after a prefix, so "0x_1f" is 31. Both ends
// of the range, 127 and -128, are covered.
TEST(ParseInt8Test, AcceptsEveryBaseNotationWithinRange) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {
      {"0", 0},     {"127", 127}, {"-128", -128}, {"+5", 5},   {"0x7f", 127}, {"-0x80", -128},
      {"0o17", 15}, {"017", 15},  {"0b101", 5},   {"1_0", 10}, {"0x_1f", 31}, {"00", 0},
      {"-0", 0},    {"0B11", 3},  {"0X1A", 26},   {"0O7", 7},
  };
  for (const auto& c : cases) {
    auto parsed = ParseInt8(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, c.want) << c.text;
  }
}

// "08" is a syntax error because the leading zero makes it octal, where 8 is no digit. "1000x"
// must report the range, not the stray letter, so the order in which the two faults are found
// matters here.
TEST(ParseInt8Test, RejectsWithTheParsersMessage) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"", "invalid syntax"},          {"128", "value out of range"},
      {"-129", "value out of range"},  {"08", "invalid syntax"},
      {"1_", "invalid syntax"},        {"_1", "invalid syntax"},
      {"0x", "invalid syntax"},        {"1__0", "invalid syntax"},
      {"1000x", "value out of range"}, {"-", "invalid syntax"},
      {" 1", "invalid syntax"},        {"99999999999999999999999", "value out of range"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseInt8(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    // The whole message is compared, because it is passed on to the user as part of the flag
    // error.
    EXPECT_EQ(parsed.error().message(),
              std::string("strconv.ParseInt: parsing \"") + c.text + "\": " + c.reason);
  }
}

TEST(ParseBoolTest, UsualSpellingsOnly) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"}) EXPECT_TRUE(*ParseBool(yes)) << yes;
  for (const char* no : {"0", "f", "F", "false", "FALSE", "False"}) EXPECT_FALSE(*ParseBool(no)) << no;
  // Mixed case such as "tRUE" is refused: the spellings are a fixed list, not a comparison that
  // ignores case.
  for (const char* bad : {"yes", "tRUE", "", "on"}) EXPECT_FALSE(ParseBool(bad).ok()) << bad;
}

class FlagSetTest : public testing::Test {
 protected:
  FlagSetTest() {
    verbose_.Bind(&verbose);
    level_.Bind(&level);
    for (Flag* flag : {&file_, &verbose_, &level_, &env_, &help_}) set_.AddIfAbsent(flag);
  }
  // Both fields start with values that differ from the flags' defaults, false and 0, so a test can
  // tell that binding wrote to them.
  bool verbose = true;
  int8_t level = 9;
  Flag file_{"file", 'f', FlagType::kString, "overrides.yaml", "file"};
  Flag verbose_{"verbose", '\0', FlagType::kBool, "false", "verbose"};
  Flag level_{"v", '\0', FlagType::kInt8, "0", "level"};
  Flag env_{"env", '\0', FlagType::kString, "", "env"};
  Flag help_{"help", 'h', FlagType::kBool, "false", "help"};
  FlagSet set_;
};

TEST_F(FlagSetTest, ValueForms) {
  struct Case {
    std::vector<std::string> words;
    std::string file;
    std::vector<std::string> positional;
  } cases[] = {
      {{"-f", "a.yaml"}, "a.yaml", {}},
      {{"-f=a.yaml"}, "a.yaml", {}},
      {{"-fa.yaml"}, "a.yaml", {}},
      {{"-f="}, "=", {}},
      {{"--file", "--env"}, "--env", {}},
      {{"--file="}, "", {}},
      {{"x", "--file=b", "y"}, "b", {"x", "y"}},
      {{"--", "--file=b"}, "overrides.yaml", {"--file=b"}},
      {{"-hf", "c"}, "c", {}},
      {{"-", ""}, "overrides.yaml", {"-", ""}},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case starts from the default, so a value set by one case cannot reach
    // the next. The copy is bound after copying, which leaves the fixture's own flag unbound.
    Flag file = file_;
    std::string value = "unset";
    file.Bind(&value);
    // This set knows file and help but not env, which is why "--file --env" yields the value
    // "--env" here and is refused in the next test.
    FlagSet set;
    set.AddIfAbsent(&file);
    set.AddIfAbsent(&help_);
    auto positional = set.Parse(c.words);
    ASSERT_TRUE(positional.ok()) << testing::PrintToString(c.words) << positional.error().message();
    EXPECT_EQ(value, c.file) << testing::PrintToString(c.words);
    EXPECT_EQ(*positional, c.positional) << testing::PrintToString(c.words);
  }
}

// A string flag never takes one of the set's own flags as its value; other
// words that begin with "-" are values like any other.
TEST_F(FlagSetTest, AFlagIsNeverAnotherFlagsValue) {
  // The accepted rows mark the limits of the rule: "--envy" and "-x" are no flags of the set,
  // "--v" is not a string flag, and a value after "=" is not checked against the set.
  struct Case {
    std::vector<std::string> words;
    std::string error;  // empty: parsed
  } cases[] = {
      {{"--file", "--env"}, "flag needs an argument: --file"},
      {{"--file", "--env=x"}, "flag needs an argument: --file"},
      {{"--file", "--verbose"}, "flag needs an argument: --file"},
      {{"-f", "-h"}, "flag needs an argument: --file"},
      {{"-f", "-hf"}, "flag needs an argument: --file"},
      {{"--env", "-f=x"}, "flag needs an argument: --env"},
      {{"-hf", "--v=1"}, "flag needs an argument: --file"},
      {{"-f"}, "flag needs an argument: 'f' in -f"},
      {{"--file", "--envy"}, ""},
      {{"--file", "-x"}, ""},
      {{"--file", "-"}, ""},
      {{"--file", "--"}, ""},
      {{"--file", "--=x"}, ""},
      {{"--v", "-1"}, ""},
      {{"--env=--file"}, ""},
  };
  // The cases share one set, and values stay from case to case. This does no harm, as the outcome
  // of parsing is what is compared, not the values.
  for (const auto& c : cases) {
    auto parsed = set_.Parse(c.words);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.ok()) << testing::PrintToString(c.words) << parsed.error().message();
    } else {
      ASSERT_FALSE(parsed.ok()) << testing::PrintToString(c.words);
      EXPECT_EQ(parsed.error().message(), c.error) << testing::PrintToString(c.words);
    }
  }
}

TEST_F(FlagSetTest, BooleansTakeNoFollowingWord) {
  // Binding wrote the defaults.
  EXPECT_FALSE(verbose);
  EXPECT_EQ(level, 0);
  // One call shows both behaviours: "false" is left over as a positional word, while "-3" is taken
  // by the int8 flag.
  auto positional = set_.Parse({"--verbose", "false", "--v", "-3"});
  ASSERT_TRUE(positional.ok());
  EXPECT_TRUE(verbose);
  EXPECT_EQ(level, -3);
  EXPECT_EQ(*positional, std::vector<std::string>{"false"});
  ASSERT_TRUE(set_.Parse({"--verbose=false"}).ok());
  EXPECT_FALSE(verbose);
}

TEST_F(FlagSetTest, RefusedValueLeavesTheBoundFieldAlone) {
  ASSERT_TRUE(set_.Parse({"--v=5"}).ok());
  // 300 does not fit in an int8. The field must keep 5 from the earlier call and not return to its
  // default of 0.
  auto refused = set_.Parse({"--v=300"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(level, 5);
}

TEST_F(FlagSetTest, UsagesAlignAndShowDefaults) {
  // The lines come sorted by name although file was added first. Empty, false and zero defaults
  // are not mentioned, and the last line has no newline.
  EXPECT_EQ(set_.Usages(),
            "      --env string    env\n"
            "  -f, --file string   file (default \"overrides.yaml\")\n"
            "  -h, --help          help\n"
            "      --v int8        level\n"
            "      --verbose       verbose");
}

}  // namespace
}  // namespace zorvan::cmd

#include "cmd/flag_set.h"

#include <gtest/gtest.h>

namespace zorvan::cmd {
namespace {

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
    EXPECT_EQ(parsed.error().message(),
              std::string("strconv.ParseInt: parsing \"") + c.text + "\": " + c.reason);
  }
}

TEST(ParseBoolTest, UsualSpellingsOnly) {
  for (const char* yes : {"1", "t", "T", "true", "TRUE", "True"}) EXPECT_TRUE(*ParseBool(yes)) << yes;
  for (const char* no : {"0", "f", "F", "false", "FALSE", "False"}) EXPECT_FALSE(*ParseBool(no)) << no;
  for (const char* bad : {"yes", "tRUE", "", "on"}) EXPECT_FALSE(ParseBool(bad).ok()) << bad;
}

class FlagSetTest : public testing::Test {
 protected:
  FlagSetTest() {
    for (Flag* flag : {&file_, &verbose_, &level_, &env_, &help_}) set_.AddIfAbsent(flag);
  }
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
    Flag file = file_;
    FlagSet set;
    set.AddIfAbsent(&file);
    set.AddIfAbsent(&help_);
    auto positional = set.Parse(c.words);
    ASSERT_TRUE(positional.ok()) << testing::PrintToString(c.words) << positional.error().message();
    EXPECT_EQ(*set.GetString("file"), c.file) << testing::PrintToString(c.words);
    EXPECT_EQ(*positional, c.positional) << testing::PrintToString(c.words);
  }
}

TEST_F(FlagSetTest, BooleansTakeNoFollowingWord) {
  auto positional = set_.Parse({"--verbose", "false", "--v", "-3"});
  ASSERT_TRUE(positional.ok());
  EXPECT_TRUE(*set_.GetBool("verbose"));
  EXPECT_EQ(*set_.GetInt8("v"), -3);
  EXPECT_EQ(*positional, std::vector<std::string>{"false"});
  ASSERT_TRUE(set_.Parse({"--verbose=false"}).ok());
  EXPECT_FALSE(*set_.GetBool("verbose"));
}

TEST_F(FlagSetTest, ReadsByNameAndType) {
  EXPECT_EQ(set_.GetBool("env").error().message(), "trying to get bool value of flag of type string");
  EXPECT_EQ(set_.GetString("v").error().message(), "trying to get string value of flag of type int8");
  EXPECT_EQ(set_.GetString("nope").error().message(), "flag accessed but not defined: nope");
}

TEST_F(FlagSetTest, UsagesAlignAndShowDefaults) {
  EXPECT_EQ(set_.Usages(),
            "      --env string    env\n"
            "  -f, --file string   file (default \"overrides.yaml\")\n"
            "  -h, --help          help\n"
            "      --v int8        level\n"
            "      --verbose       verbose");
}

}  // namespace
}  // namespace zorvan::cmd

/*
 * Tests DecodeJSONRecord through a small record with one field of each kind: which keys and values
 * are stored, how text that is not UTF-8 is read, and the exact wording of the reasons. Each test
 * decodes literal JSON into a Sample and compares its members or the error message.
 */
#include "cloud/json_record.h"

#include <gtest/gtest.h>

namespace zorvan::cloud {
namespace {

// The field list points at this object's own members, so decoding again into the same Sample shows
// what a document leaves untouched.
struct Sample {
  std::string name;
  std::vector<std::string> items;
  int64_t count = 0;

  Status Decode(std::string_view json) {
    const JSONField fields[] = {
        {.key = "name", .text = &name},
        {.key = "items", .list = &items},
        {.key = "expires_in", .integer = &count},
    };
    return DecodeJSONRecord(json, "tmpl.sample", fields);
  }
};

TEST(JSONRecord, FillsFieldsLikeGo) {
  Sample sample;
  // Covers an unknown key with nested values, a key matched without regard to case, and a null
  // inside a list, which becomes an empty string.
  ASSERT_TRUE(
      sample.Decode(R"({"other":{"x":[1]},"NAME":"a","items":["x",null,"y"],"expires_in":3600})").ok());
  EXPECT_EQ(sample.name, "a");
  EXPECT_EQ(sample.items, (std::vector<std::string>{"x", "", "y"}));
  EXPECT_EQ(sample.count, 3600);

  // Keys in document order; a later one, exact or not, wins.
  Sample later;
  ASSERT_TRUE(later.Decode(R"({"name":"exact","Name":"folded"})").ok());
  EXPECT_EQ(later.name, "folded");

  // null leaves a field alone, and so does a null document.
  Sample untouched;
  untouched.name = "kept";
  ASSERT_TRUE(untouched.Decode(R"({"name":null})").ok());
  ASSERT_TRUE(untouched.Decode("null").ok());
  EXPECT_EQ(untouched.name, "kept");
}

TEST(JSONRecord, TextsThatAreNotUTF8ReadAsReplacementCharacters) {
  Sample sample;
  ASSERT_TRUE(sample.Decode("{\"name\":\"a\xff\\ud800b\"}").ok());
  // The literal is split because a b right after \xBD would be read as another hexadecimal digit.
  EXPECT_EQ(sample.name,
            "a\xEF\xBF\xBD\xEF\xBF\xBD"
            "b");
  // A proper surrogate pair must survive as one character, U+1F600, which takes four bytes in
  // UTF-8.
  ASSERT_TRUE(sample.Decode(R"({"name":"\ud83d\ude00"})").ok());
  EXPECT_EQ(sample.name, "\xF0\x9F\x98\x80");
}

TEST(JSONRecord, ReportsTheFirstValueOfTheWrongKind) {
  // The object with both a wrong name and wrong items expects only the reason for name, which
  // comes first. The last input fails in the syntax check, before any field is looked at.
  const std::pair<std::string, std::string> cases[] = {
      {"[]", "json: cannot unmarshal array into Go value of type tmpl.sample"},
      {"\"s\"", "json: cannot unmarshal string into Go value of type tmpl.sample"},
      {R"({"name":1,"items":"x"})",
       "json: cannot unmarshal number into Go struct field sample.name of type string"},
      {R"({"items":"x"})",
       "json: cannot unmarshal string into Go struct field sample.items of type []string"},
      {R"({"items":[{}]})", "json: cannot unmarshal object into Go struct field sample.items of type string"},
      {R"({"expires_in":1.5})",
       "json: cannot unmarshal number 1.5 into Go struct field sample.expires_in of type int64"},
      {R"({"expires_in":"1"})",
       "json: cannot unmarshal string into Go struct field sample.expires_in of type int64"},
      {R"({"name":"a",})", "invalid character '}' looking for beginning of object key string"},
  };
  for (const auto& [input, reason] : cases) {
    // A new Sample for each input keeps the cases independent.
    Sample sample;
    const Status status = sample.Decode(input);
    ASSERT_FALSE(status.ok()) << input;
    EXPECT_EQ(status.error().message(), reason) << input;
  }
}

}  // namespace
}  // namespace zorvan::cloud

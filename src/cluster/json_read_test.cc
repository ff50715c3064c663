/*
 * Compares ParseJsonList with the expected remainder of each text and with ParseJson's verdict on
 * the same text. The cases cover which members survive at each depth, values of unexpected kinds,
 * repeated members and syntax errors.
 */
#include "cluster/json_read.h"

#include <gtest/gtest.h>

namespace zorvan::cluster {
namespace {

TEST(JsonReadTest, ListsKeepOnlyTheMembersRead) {
  // The inner names apply under both item members alike. In the first case "labels" and "phase"
  // go, while "extra" stays because it lies deeper than the filter looks.
  const ListMembers kept{{"metadata", "status"}, {"name", "conditions"}};
  struct Case {
    const char* name;
    const char* text;
    const char* kept;  // the parsed value as JSON, or "" when parsing fails
  } cases[] = {
      {"members of the list, an item and its members",
       R"({"kind":"List","items":[{"spec":{"a":1},"metadata":{"name":"p","labels":{"b":"c"}},)"
       R"("status":{"phase":"Running","conditions":[{"type":"Ready","extra":1}]}}]})",
       R"({"items":[{"metadata":{"name":"p"},"status":{"conditions":[{"extra":1,"type":"Ready"}]}}]})"},
      {"values of any kind are kept as they are",
       R"({"items":[{"metadata":"m","status":[{"spec":1}]},7,null],"more":{"items":1}})",
       R"({"items":[{"metadata":"m","status":[{"spec":1}]},7,null]})"},
      {"not a list", R"([{"items":1,"spec":2}])", R"([{"items":1,"spec":2}])"},
      {"the last of repeated members", R"({"items":[{"metadata":{"name":"a"}}],"items":[]})",
       R"({"items":[]})"},
      {"a syntax error in a member dropped", R"({"items":[{"spec":{"a":[1,2}}]})", ""},
      {"a syntax error after the items", R"({"items":[],"kind":tru})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<nlohmann::json> parsed = ParseJsonList(c.text, kept);
    Result<nlohmann::json> whole = ParseJson(c.text);
    if (*c.kept == '\0') {
      ASSERT_FALSE(parsed.ok());
      ASSERT_FALSE(whole.ok());
      // Equal messages show that dropping members changes neither what is rejected nor how it is
      // reported, even when the error lies inside a dropped member.
      EXPECT_EQ(parsed.error().message(), whole.error().message());
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    // Values are compared, not text, so spacing and member order do not matter.
    EXPECT_EQ(*parsed, nlohmann::json::parse(c.kept));
  }
}

}  // namespace
}  // namespace zorvan::cluster

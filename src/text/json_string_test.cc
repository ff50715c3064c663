/*
 * Compares the escaped output for plain, markup, control and non-ASCII text.
 */
#include "text/json_string.h"

#include <gtest/gtest.h>

namespace zorvan::text {
namespace {

TEST(JsonStringTest, EscapesLikeTheClientsJsonWriter) {
  struct Case {
    std::string_view text;
    const char* json;
  } cases[] = {
      {"plain-name", R"("plain-name")"},
      {"a<&>", R"("a\u003c\u0026\u003e")"},
      {"p\x01\b\f\"\\", R"("p\u0001\u0008\u000c\"\\")"},
      {"s\n\r\t", R"("s\n\r\t")"},
      {"r\xff\xe2\x80\xa8\xc3\xa9", "\"r\\ufffd\\u2028\xc3\xa9\""},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
      {"q\"\\\n\t\x01\xe2\x80\xa8\xff\xc3\xa9", "\"q\\\"\\\\\\n\\t\\u0001\\u2028\\ufffd\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

}  // namespace
}  // namespace zorvan::text

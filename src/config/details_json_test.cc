/*
 * Compares the exact JSON text of the three detail records, appending them to one string so that
 * an overload clearing earlier output would fail too.
 */
#include "config/details_json.h"

#include <gtest/gtest.h>

namespace zorvan::config {
namespace {

TEST(DetailsJsonTest, EmptyRecordsAreEmptyObjects) {
  std::string out;
  AppendJson(out, LoggingDetails{});
  AppendJson(out, TCPDumpDetails{});
  AppendJson(out, ThreadDumpDetails{});
  EXPECT_EQ(out, "{}{}{}");
}

TEST(DetailsJsonTest, MembersInOrderUnderTheirKeys) {
  std::string out;
  AppendJson(out, LoggingDetails{{"a", "b"}, "DEBUG", 30});
  // The empty second member must vanish, key included, while the fourth still gets its comma.
  AppendJson(out, TCPDumpDetails{100, "", "port 80 && host <x>", 5});
  AppendJson(out, ThreadDumpDetails{3, 0});
  EXPECT_EQ(out, R"({"loggerNames":["a","b"],"logLevel":"DEBUG","logDuration":30})"
                 R"({"maxMsgs":100,"filter":"port 80 \u0026\u0026 host \u003cx\u003e","timeoutInSeconds":5})"
                 R"({"iterations":3})");
}

}  // namespace
}  // namespace zorvan::config

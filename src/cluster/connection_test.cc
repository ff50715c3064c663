#include "cluster/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvan::cluster {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(RequestTimeoutTest, ReadAsKubectlReadsIt) {
  const struct {
    const char* text;
    std::chrono::nanoseconds limit;
    const char* passed;  // as kubectl is given it
  } accepted[] = {
      {"60s", 60s, "60s"}, {"5", 5s, "5s"},          {"+5", 5s, "5s"},        {"0", 0s, "0s"},
      {"0s", 0s, "0s"},    {"1.5s", 1500ms, "1.5s"}, {"1h2m", 62min, "1h2m"},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.text);
    Result<RequestTimeout> parsed = ParseRequestTimeout(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    EXPECT_EQ(parsed->limit, c.limit);
    EXPECT_EQ(parsed->text, c.passed);
  }
  const std::string invalid =
      "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
      "corresponding time unit (e.g. 1s | 2m | 3h)";
  for (const char* refused : {"abc", "", "-5", "5 s", "99999999999999999999", "--v=3"}) {
    EXPECT_EQ(ParseRequestTimeout(refused).error().message(), invalid) << refused;
  }
  EXPECT_EQ(ParseRequestTimeout("-1s").error().message(), "a time-out cannot be negative");
}

TEST(RequestTimeoutTest, QueriesCarryItAfterTheConnectionFlags) {
  Connection connection("ctx", "", *ParseRequestTimeout("60s"));
  EXPECT_THAT(QueryCommand(connection), ElementsAre("kubectl", "--context=ctx", "--request-timeout=60s"));
  EXPECT_THAT(ClientCommand(connection, "kubectl"), ElementsAre("kubectl", "--context=ctx"));
  EXPECT_THAT(QueryCommand({"", "", *ParseRequestTimeout("0")}), ElementsAre("kubectl"));
}

TEST(RequestTimeoutTest, TheNearerEndBoundsAQuery) {
  using std::chrono::steady_clock;
  EXPECT_EQ(QueryLimit({}).end, steady_clock::time_point::max());

  Connection connection("", "", *ParseRequestTimeout("60s"));
  const steady_clock::time_point before = steady_clock::now();
  TimeLimit limit = QueryLimit(connection);
  EXPECT_GE(limit.end, before + 60s);
  EXPECT_LE(limit.end, steady_clock::now() + 60s);
  EXPECT_EQ(limit.failure, "no answer from kubectl within 60s (--request-timeout)");

  connection.queries_end = before + 1s;
  limit = QueryLimit(connection);
  EXPECT_EQ(limit.end, before + 1s);
  EXPECT_EQ(limit.failure, "no answer from kubectl before the end of --wait");

  connection.queries_end = steady_clock::now() + 1h;
  EXPECT_EQ(QueryLimit(connection).failure, "no answer from kubectl within 60s (--request-timeout)");
}

}  // namespace
}  // namespace zorvan::cluster

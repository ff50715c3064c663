/*
 * Checks the pruning flags as plain values and the label query against a scripted kubectl. The
 * query tests set a script, run the query, and compare both the arguments that kubectl received
 * and the objects or the error that came back. The number of calls is checked as well, since a
 * query without types must not start kubectl.
 */
#include "cluster/prune.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using ::testing::ElementsAre;

class PruneTest : public test_support::StandInTest {};

TEST(PruneFlagsTest, PruneThenSelectorThenOneFlagPerKind) {
  EXPECT_THAT(PruneFlags({"a=b", {"core/v1/Secret", "apps/v1/Deployment"}}),
              ElementsAre("--prune", "--selector=a=b", "--prune-allowlist=core/v1/Secret",
                          "--prune-allowlist=apps/v1/Deployment"));
  // A selector that begins like a flag stays the value of --selector.
  EXPECT_THAT(PruneFlags({"-x", {}}), ElementsAre("--prune", "--selector=-x"));
}

TEST_F(PruneTest, AsksForEveryTypeInOneCallAndReadsIdentityAndLabels) {
  // The first item carries a data member and a label with a number as its value, and the second
  // has no labels at all. None of this may fail the query.
  Script(
      "kubectl",
      R"(out {"kind":"List","items":[{"apiVersion":"v1","kind":"Secret","metadata":{"name":"s",)"
      R"("namespace":"zorvan","labels":{"a":"b","n":7}},"data":{"k":"c2VjcmV0"}},)"
      R"({"apiVersion":"zorvan.io/v1alpha1","kind":"ZorvanRoute","metadata":{"name":"r","namespace":"zorvan"}}]})"
      "\n");
  auto found = KubectlGetLabelled({}, "zorvan", {"Secret", "ZorvanRoute.v1alpha1.zorvan.io"}, "a=b");
  ASSERT_TRUE(found.ok()) << found.error().message();
  // The default connection adds no arguments of its own, so the list begins with get. Both types
  // share one argument, joined by a comma.
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "Secret,ZorvanRoute.v1alpha1.zorvan.io",
                                           "--namespace=zorvan", "--selector=a=b", "-o", "json"));
  // A label whose value is not a text is not one that a selector can match.
  EXPECT_THAT(*found, ElementsAre(LabelledObject{"v1", "Secret", "s", "zorvan", {{"a", "b"}}},
                                  LabelledObject{"zorvan.io/v1alpha1", "ZorvanRoute", "r", "zorvan", {}}));
}

TEST_F(PruneTest, FailuresSayWhat) {
  // The cases follow the query's steps in order: the run fails, the text is not JSON, items is not
  // a list, an item is not an object.
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"err Error from server (Forbidden): secrets is forbidden\\n\nexit 1\n",
       "error executing 'kubectl get' command: exit status 1: Error from server (Forbidden): secrets is "
       "forbidden"},
      {"out {\"items\":\n", "unable to parse kubectl json output: "},
      {"out {\"items\":{}}\n", "unable to parse kubectl json output: items: expected a list"},
      {"out {\"items\":[3]}\n", "unable to parse kubectl json output: expected an object, got a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script("kubectl", c.script);
    auto found = KubectlGetLabelled({}, "zorvan", {"Secret"}, "a=b");
    ASSERT_FALSE(found.ok());
    // Only the beginning is compared, because the case with broken JSON goes on in the parser's
    // own words.
    EXPECT_THAT(found.error().message(), ::testing::StartsWith(c.message));
  }
  // No type asks nothing.
  const int before = Calls("kubectl");
  EXPECT_TRUE(KubectlGetLabelled({}, "zorvan", {}, "a=b").ok());
  // The count tells an early return from a query that ran and found nothing.
  EXPECT_EQ(Calls("kubectl"), before);
}

}  // namespace
}  // namespace zorvan::cluster

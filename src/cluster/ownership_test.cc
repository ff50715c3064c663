#include "cluster/ownership.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using ::testing::ElementsAre;

class OwnershipTest : public test_support::StandInTest {};

// One reference without an API group and one with, so that both forms of TypeArgument appear in
// the arguments.
const std::vector<ObjectRef> kRefs = {{"v1", "Namespace", "istio-system"},
                                      {"rbac.authorization.k8s.io/v1", "ClusterRole", "zorvan-istiod"}};

TEST_F(OwnershipTest, AsksForEveryObjectInOneCall) {
  // Success with no output stands for "none of them exists" and must give an empty list, not a
  // JSON parse error.
  Script("kubectl", "exit 0\n");
  auto none = KubectlGetObjects({}, kRefs);
  ASSERT_TRUE(none.ok()) << none.error().message();
  EXPECT_TRUE(none->empty());
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "Namespace/istio-system",
                                           "ClusterRole.v1.rbac.authorization.k8s.io/zorvan-istiod",
                                           "--ignore-not-found", "-o", "json"));

  // One name: the object alone; several: a list.
  Script("kubectl", R"(out {"apiVersion":"v1","kind":"Namespace","metadata":{"name":"istio-system",)"
                    R"("annotations":{"zorvan.io/created-by":"zorvanctl"}}})"
                    "\n");
  auto one = KubectlGetObjects({}, {kRefs[0]});
  ASSERT_TRUE(one.ok()) << one.error().message();
  EXPECT_THAT(*one, ElementsAre(LiveObject{kRefs[0], true}));
  // Two ways to be unmarked: the first object has the annotation with another value, the second
  // has no annotations at all.
  Script(
      "kubectl",
      R"(out {"kind":"List","items":[{"apiVersion":"v1","kind":"Namespace","metadata":{"name":"istio-system",)"
      R"("annotations":{"zorvan.io/created-by":"someone"}}},{"apiVersion":"rbac.authorization.k8s.io/v1",)"
      R"("kind":"ClusterRole","metadata":{"name":"zorvan-istiod"}}]})"
      "\n");
  auto both = KubectlGetObjects({}, kRefs);
  ASSERT_TRUE(both.ok()) << both.error().message();
  EXPECT_THAT(*both, ElementsAre(LiveObject{kRefs[0], false}, LiveObject{kRefs[1], false}));

  // The expected message joins the exit status and the error output, without the line feed that
  // ended it.
  Script("kubectl", "err Error from server (Forbidden): namespaces\\n\nexit 1\n");
  EXPECT_EQ(
      KubectlGetObjects({}, kRefs).error().message(),
      "error executing 'kubectl get' command: exit status 1: Error from server (Forbidden): namespaces");
}

TEST_F(OwnershipTest, MarksEveryObjectInOneCall) {
  Script("kubectl", "exit 0\n");
  ASSERT_TRUE(KubectlMarkCreated({}, kRefs).ok());
  EXPECT_THAT(Args("kubectl"), ElementsAre("annotate", "Namespace/istio-system",
                                           "ClusterRole.v1.rbac.authorization.k8s.io/zorvan-istiod",
                                           "zorvan.io/created-by=zorvanctl", "--overwrite"));
  // An empty list succeeds without running kubectl, so the count stays at the one call made above.
  ASSERT_TRUE(KubectlMarkCreated({}, {}).ok());
  EXPECT_EQ(Calls("kubectl"), 1);
}

}  // namespace
}  // namespace zorvan::cluster

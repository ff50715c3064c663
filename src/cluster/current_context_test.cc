#include "cluster/current_context.h"

#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using CurrentContextTest = test_support::StandInTest;

TEST_F(CurrentContextTest, TrimmedNameOrNothingWhenKubectlFailsOrIsMissing) {
  Script("kubectl", "out \\t dev-cluster \\n\n");
  EXPECT_EQ(KubectlCurrentContext({}), "dev-cluster");
  EXPECT_EQ(Args("kubectl"), (std::vector<std::string>{"config", "current-context"}));
  Script("kubectl", "err error: current-context is not set\\n\nexit 1\n");
  EXPECT_EQ(KubectlCurrentContext({}), "");
  HidePrograms();
  EXPECT_EQ(KubectlCurrentContext({}), "");
}

TEST_F(CurrentContextTest, ANamedContextIsTheAnswerAndAFileIsAskedForItsOwn) {
  Script("kubectl", "out file-context\n\n");
  EXPECT_EQ(KubectlCurrentContext({"named", "cfg"}), "named");
  EXPECT_EQ(Calls("kubectl"), 0);
  EXPECT_EQ(KubectlCurrentContext({"", "cfg"}), "file-context");
  EXPECT_EQ(Args("kubectl"), (std::vector<std::string>{"--kubeconfig=cfg", "config", "current-context"}));
}

}  // namespace
}  // namespace zorvan::cluster

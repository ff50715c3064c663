// Upgrading the example installation on a simulated cluster: an environment
// dropped from the overrides is named by apply, shown by diff --prune and
// removed by apply --prune, and nothing else goes with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;

constexpr char kDevEnv[] = "demo-org-dev-f1ca873";

// The example overrides without the environment dev (the last entry of
// envs, up to the virtual hosts).
std::string OverridesWithoutDev() {
  std::ifstream in(std::string(BUNDLE_DIR) + "/overrides.yaml");
  std::ostringstream text;
  text << in.rdbuf();
  std::string overrides = text.str();
  const size_t dev = overrides.find("- name: dev\n");
  const size_t after = overrides.find("\nvirtualhosts:");
  if (dev == std::string::npos || after == std::string::npos) return "";
  return overrides.erase(dev, after - dev);
}

// What another installation and the user keep in the same namespace: an
// object with another organization's labels, and one without labels.
constexpr char kOthersObjects[] = R"(apiVersion: v1
kind: Secret
metadata:
  name: other-org-dev-keys
  namespace: zorvan
  labels:
    app.kubernetes.io/managed-by: zorvanctl
    zorvan.io/org: other-org-1234567
    zorvan.io/set: environments
data: {key: c2VjcmV0}
---
apiVersion: v1
kind: Secret
metadata:
  name: my-own-secret
  namespace: zorvan
data: {key: c2VjcmV0}
)";

class PruneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status started = session_.Start({});
    ASSERT_TRUE(started) << started.error().message();
    ASSERT_EQ(session_.Zorvanctl({"init"}).status, 0);
    const e2e::ProgramRun applied = session_.Zorvanctl({"apply"});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_THAT(applied.err, Not(HasSubstr("would prune")));
    const std::string others = (session_.scratch() / "others.yaml").string();
    std::ofstream(others) << kOthersObjects;
    ASSERT_EQ(session_.Kubectl({"apply", "-f", others}).status, 0);
    const std::string overrides = OverridesWithoutDev();
    ASSERT_THAT(overrides, Not(IsEmpty()));
    ASSERT_THAT(overrides, Not(HasSubstr("dev")));
    overrides_ = (session_.scratch() / "overrides-without-dev.yaml").string();
    std::ofstream(overrides_) << overrides;
  }

  // Every secret and environment resource of the namespace.
  std::vector<std::string> Objects() const {
    std::vector<std::string> names = session_.Names("secrets", "zorvan");
    for (const std::string& name : session_.Names("zorvanenvironments", "zorvan")) names.push_back(name);
    for (const std::string& name : session_.Names("configmaps", "zorvan")) names.push_back(name);
    return names;
  }

  // The objects of the environment dev, as kubectl names them.
  std::vector<std::string> DevObjects() const {
    std::vector<std::string> dev;
    for (const std::string& name : Objects()) {
      if (name.find(kDevEnv) != std::string::npos) dev.push_back(name);
    }
    return dev;
  }

  // The lines of a text that contain a word, with the word and the
  // object's kubectl name picked out as "NAME".
  static std::vector<std::string> NamedIn(const std::string& text, const std::string& before,
                                          const std::string& after) {
    std::vector<std::string> names;
    for (const std::string& line : Lines(text)) {
      if (!line.starts_with(before) || !line.ends_with(after)) continue;
      names.push_back(line.substr(before.size(), line.size() - before.size() - after.size()));
    }
    return names;
  }

  DemoSession session_;
  std::string overrides_;
};

TEST_F(PruneTest, ADroppedEnvironmentIsNamedShownAndRemovedAloneOnlyWithPrune) {
  const std::vector<std::string> all = Objects();
  const std::vector<std::string> dev = DevObjects();
  ASSERT_EQ(dev.size(), 5u);  // four secrets and the environment resource
  ASSERT_THAT(all, Contains("secret/other-org-dev-keys"));
  ASSERT_THAT(all, Contains("secret/my-own-secret"));
  std::vector<std::string> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [&](const std::string& name) { return std::find(dev.begin(), dev.end(), name) == dev.end(); });

  // diff --prune shows the environment's objects as removed, and no other.
  const e2e::ProgramRun diff = session_.Zorvanctl({"diff", "--prune", "-f", overrides_});
  EXPECT_EQ(diff.status, 1) << diff.err;
  std::vector<std::string> shown;
  for (const std::string& line : Lines(diff.out)) {
    if (line.starts_with("diff -u -N LIVE/") && line.find(kDevEnv) != std::string::npos)
      shown.push_back(line);
  }
  EXPECT_EQ(shown.size(), dev.size()) << diff.out;
  EXPECT_THAT(diff.out, Not(HasSubstr("other-org-dev-keys")));
  EXPECT_THAT(diff.out, Not(HasSubstr("my-own-secret")));
  EXPECT_THAT(diff.out, HasSubstr("-kind: ZorvanEnvironment\n"));
  // Without --prune diff does not look.
  EXPECT_THAT(session_.Zorvanctl({"diff", "-f", overrides_}).out, Not(HasSubstr(kDevEnv)));

  // apply names what it would prune, one line each, and removes nothing.
  const e2e::ProgramRun named = session_.Zorvanctl({"apply", "-f", overrides_});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_THAT(NamedIn(named.err, "would prune ", " in namespace zorvan (apply --prune removes it)"),
              UnorderedElementsAreArray(dev));
  EXPECT_THAT(Objects(), UnorderedElementsAreArray(all));

  // A dry run prunes nothing for real.
  const e2e::ProgramRun dryRun =
      session_.Zorvanctl({"apply", "--prune", "--dry-run=server", "-f", overrides_});
  EXPECT_EQ(dryRun.status, 0) << dryRun.err;
  EXPECT_THAT(NamedIn(dryRun.err, "", " pruned (server dry run)"), UnorderedElementsAreArray(dev));
  EXPECT_THAT(Objects(), UnorderedElementsAreArray(all));

  // apply --prune removes exactly the environment's objects.
  const e2e::ProgramRun pruned = session_.Zorvanctl({"apply", "--prune", "-f", overrides_});
  EXPECT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_THAT(NamedIn(pruned.err, "", " pruned"), UnorderedElementsAreArray(dev));
  EXPECT_THAT(pruned.err, Not(HasSubstr("would prune")));
  EXPECT_THAT(Objects(), UnorderedElementsAreArray(kept));

  // Then there is nothing left to name or show.
  const e2e::ProgramRun again = session_.Zorvanctl({"apply", "-f", overrides_});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, Not(HasSubstr("would prune")));
  EXPECT_THAT(session_.Zorvanctl({"diff", "--prune", "-f", overrides_}).out, Not(HasSubstr(kDevEnv)));
}

// One environment's apply prunes within that environment only.
TEST_F(PruneTest, OneEnvironmentPrunesNothingOfTheOthers) {
  const std::vector<std::string> all = Objects();
  const e2e::ProgramRun test = session_.Zorvanctl({"apply", "--env", "test", "--prune", "-f", overrides_});
  EXPECT_EQ(test.status, 0) << test.err;
  EXPECT_THAT(test.err, Not(HasSubstr(" pruned")));
  EXPECT_THAT(Objects(), UnorderedElementsAreArray(all));
  const e2e::ProgramRun mixed =
      session_.Zorvanctl({"apply", "--env", "test", "--datastore", "--prune", "-f", overrides_});
  EXPECT_EQ(mixed.status, 1);
  EXPECT_THAT(mixed.err, HasSubstr("--prune with --env cannot take"));
}

}  // namespace
}  // namespace zorvan::bundle_test

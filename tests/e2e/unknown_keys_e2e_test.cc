// Keys of the overrides file that name no setting: a warning on standard
// error from every command that loads the overrides, and with --strict an
// error before any kubectl call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

using testing::IsEmpty;

class UnknownKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteSmallBundle(scenario_);
    scenario_.WriteFile("overrides.yaml",
                        "org: my-org\n"
                        "connectAgent:\n  replicaCountMn: 2\n"
                        "envs:\n  - name: dev\n    serviceAcountPaths: {runtime: a.json}\n"
                        "  - name: test\n");
    scenario_.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds);
  }

  Scenario scenario_;
};

const std::string kWarnings =
    "warning: overrides.yaml:3:3: unknown key \"replicaCountMn\" in connectAgent; did you mean "
    "\"replicaCountMin\"?\n"
    "warning: overrides.yaml:6:5: unknown key \"serviceAcountPaths\" in envs[0]; did you mean "
    "\"serviceAccountPaths\"?\n";

TEST_F(UnknownKeysTest, WarnAfterTheFilesAreRead) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"apply", "--org"}, {"template", "apply"}, {"check-ready"}}) {
    const ProgramRun run = scenario_.Run(words);
    EXPECT_EQ(run.err.substr(0, kParsing.size() + kWarnings.size()), kParsing + kWarnings) << words[0];
  }
}

TEST_F(UnknownKeysTest, StrictRefusesThemBeforeAnyCall) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"apply", "--org", "--strict"},
                                             {"--strict", "init"},
                                             {"template", "delete", "--all", "--strict"}}) {
    const ProgramRun run = scenario_.Run(words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Error: unknown keys refused by --strict:\n"
              "  overrides.yaml:3:3: unknown key \"replicaCountMn\" in connectAgent; did you mean "
              "\"replicaCountMin\"?\n"
              "  overrides.yaml:6:5: unknown key \"serviceAcountPaths\" in envs[0]; did you mean "
              "\"serviceAccountPaths\"?\n");
    EXPECT_THAT(scenario_.Calls(), IsEmpty());
  }
  scenario_.WriteFile("overrides.yaml", "org: my-org\nenvs: [{name: dev}]\n");
  const ProgramRun clean = scenario_.Run({"template", "apply", "--strict"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, kParsing);
}

// The early reading of --strict and validate follows the loader's rules: a
// device or a FIFO fails at once instead of being read for ever (--strict
// leaves the failure to the command's own loading, in its usual place).
TEST_F(UnknownKeysTest, EarlyReadsRefuseWhatIsNoRegularFile) {
  const std::string fifo = scenario_.workDir() + "/overrides.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    const ProgramRun strict = scenario_.Run({"--strict", "check-ready", "-f", path});
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, testing::HasSubstr("open " + path + ": not a regular file\n"));
    const ProgramRun validate = scenario_.Run({"validate", "-f", path});
    EXPECT_EQ(validate.status, 2);
    EXPECT_THAT(validate.err, testing::HasSubstr("open " + path + ": not a regular file"));
  }
}

}  // namespace
}  // namespace zorvan::e2e

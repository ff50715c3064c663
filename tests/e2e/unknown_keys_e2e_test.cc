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

// Starts each test from the small bundle, with the overrides file replaced by one that has two
// misspelled keys at different depths. The bundle has to be written first, or its own overrides
// file would take the place of this one.
class UnknownKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteSmallBundle(scenario_);
    // The expected messages depend on this exact layout. replicaCountMn is on the third line after
    // two spaces, hence 3:3; serviceAcountPaths is on the sixth after four, hence 6:5. A line
    // added above either key shifts its position.
    scenario_.WriteFile("overrides.yaml",
                        "org: my-org\n"
                        "connectAgent:\n  replicaCountMn: 2\n"
                        "envs:\n  - name: dev\n    serviceAcountPaths: {runtime: a.json}\n"
                        "  - name: test\n");
    // The list has neither the Istio nor the OpenShift definitions.
    scenario_.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds);
  }

  Scenario scenario_;
};

// Built from literals alone. kParsing lives in another source file and might not be constructed
// yet at this point, so the tests join the two at run time. The index in envs[0] counts from zero
// and means dev.
const std::string kWarnings =
    "warning: overrides.yaml:3:3: unknown key \"replicaCountMn\" in connectAgent; did you mean "
    "\"replicaCountMin\"?\n"
    "warning: overrides.yaml:6:5: unknown key \"serviceAcountPaths\" in envs[0]; did you mean "
    "\"serviceAccountPaths\"?\n";

TEST_F(UnknownKeysTest, WarnAfterTheFilesAreRead) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"apply", "--org"}, {"template", "apply"}, {"check-ready"}}) {
    const ProgramRun run = scenario_.Run(words);
    // Only the start is compared, because each command goes on to print its own text. If the
    // output is shorter, substr returns all of it and the comparison fails without throwing.
    EXPECT_EQ(run.err.substr(0, kParsing.size() + kWarnings.size()), kParsing + kWarnings) << words[0];
  }
}

TEST_F(UnknownKeysTest, StrictRefusesThemBeforeAnyCall) {
  // The flag stands after the command, before it and after another flag, and has to work in each
  // place.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"apply", "--org", "--strict"},
                                             {"--strict", "init"},
                                             {"template", "delete", "--all", "--strict"}}) {
    const ProgramRun run = scenario_.Run(words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole text is compared, so this also shows that no "Parsing file" line comes before the
    // refusal.
    EXPECT_EQ(run.err,
              "Error: unknown keys refused by --strict:\n"
              "  overrides.yaml:3:3: unknown key \"replicaCountMn\" in connectAgent; did you mean "
              "\"replicaCountMin\"?\n"
              "  overrides.yaml:6:5: unknown key \"serviceAcountPaths\" in envs[0]; did you mean "
              "\"serviceAccountPaths\"?\n");
    EXPECT_THAT(scenario_.Calls(), IsEmpty());
  }
  // With only known keys left, --strict changes nothing: the command succeeds and prints just the
  // two parsing lines.
  scenario_.WriteFile("overrides.yaml", "org: my-org\nenvs: [{name: dev}]\n");
  const ProgramRun clean = scenario_.Run({"template", "apply", "--strict"});
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.err, kParsing);
}

// --quiet leaves out the progress texts ("Parsing file: ...", "Invoking ...",
// "waiting for ..."), never a warning, an error, kubectl's own lines or the
// answer of the command.
TEST_F(UnknownKeysTest, QuietKeepsThemAndLeavesOutTheProgress) {
  // The trailing 1 lets this answer serve a single call. The first apply case below gets it and
  // the second gets the webhook error, so the order of the cases matters.
  scenario_.Answer("kubectl apply", 0, "zorvanorganization.zorvan.io/my-org configured\n", "", 1);
  scenario_.Answer("kubectl apply", 1, "", "error: admission webhook denied the request\n");
  // One "creating" answer makes the --wait case go through a pause before the general "Running"
  // answer below takes over; otherwise there would be no "waiting for" text to leave out.
  scenario_.Answer("kubectl get zorvandatastore", 0, R"({"status":{"state":"creating"}})", "", 1);
  scenario_.Answer("kubectl get deployment", 0,
                   R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})");
  scenario_.Answer("kubectl get", 0, R"({"status":{"state":"Running"}})");
  struct Case {
    std::vector<std::string> words;
    int status;
    // The expected start of standard error. The encoded name continues after "my-org-", so that
    // case could not be compared in full; it also expects no warnings ahead of the name.
    std::string err;
  } cases[] = {
      {{"apply", "--org", "--quiet"}, 0, kWarnings + "zorvanorganization.zorvan.io/my-org configured\n"},
      {{"--quiet", "apply", "--org"},
       1,
       kWarnings + "error: admission webhook denied the request\n"
                   "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"},
      {{"check-ready", "--quiet", "--wait=1m"}, 0, kWarnings + "All containers are ready.\n"},
      {{"encode", "--org", "my-org", "--quiet"}, 0, "my-org-"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = scenario_.Run(c.words);
    EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.words);
    EXPECT_THAT(run.err, testing::StartsWith(c.err)) << testing::PrintToString(c.words);
    // The prefix match above says nothing about later output, so each progress text is looked for
    // in the whole of it.
    EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("Parsing file")));
    EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("Invoking")));
    EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("waiting for")));
  }
  // The single "creating" answer is used up by now, so this check finds everything ready at once
  // and the output can be compared exactly.
  const ProgramRun loud = scenario_.Run({"check-ready", "--quiet=false"});
  EXPECT_EQ(loud.err, kParsing + kWarnings + "All containers are ready.\n");
}

// The early reading of --strict and validate follows the loader's rules: a
// device or a FIFO fails at once instead of being read for ever (--strict
// leaves the failure to the command's own loading, in its usual place).
TEST_F(UnknownKeysTest, EarlyReadsRefuseWhatIsNoRegularFile) {
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang,
  // just as reading /dev/zero would never reach an end.
  const std::string fifo = scenario_.workDir() + "/overrides.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    const ProgramRun strict = scenario_.Run({"--strict", "check-ready", "-f", path});
    EXPECT_EQ(strict.status, 1);
    EXPECT_THAT(strict.err, testing::HasSubstr("open " + path + ": not a regular file\n"));
    const ProgramRun validate = scenario_.Run({"validate", "-f", path});
    // validate reports the unreadable file with status 2, where check-ready ends with 1.
    EXPECT_EQ(validate.status, 2);
    EXPECT_THAT(validate.err, testing::HasSubstr("open " + path + ": not a regular file"));
  }
}

}  // namespace
}  // namespace zorvan::e2e

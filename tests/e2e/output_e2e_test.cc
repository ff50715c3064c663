// Output that cannot be written is a failure: a full disk gives status 1 and
// says so, and a reader that went away stops the run before its next cluster
// step instead of killing it in the middle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

TEST(OutputTest, AFullDiskFailsTheCommand) {
  const std::string kFull = "unable to write output: no space left on device\n";
  struct Case {
    std::vector<std::string> words;
    std::string err;
    int status = 1;
  } cases[] = {
      {{"version"}, "Error: " + kFull},
      {{"version", "-o", "json"}, "Error: " + kFull},
      {{"check-ready", "-o", "json"}, "Error: " + kFull},
      {{"--help"}, "Error: " + kFull},
      {{"help", "apply"}, "Error: " + kFull},
      {{"completion", "bash"}, "Error: " + kFull},
      {{"diff", "--help"}, "Error: " + kFull, 2},
      {{"apply", "--print-yaml"}, "Error: unable to exec kubectl: unable to print yaml config: " + kFull},
      {{"diff", "--org"}, "Error: unable to exec kubectl: error passing on kubectl diff output: " + kFull, 2},
      {{"schema"}, "Error: " + kFull},
      {{"validate", "-o", "json"}, "Error: " + kFull, 2},
      {{"template", "apply", "--org"}, "Error: unable to print yaml config: " + kFull},
  };
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(c.words);
    Scenario scenario;
    WriteSmallBundle(scenario);
    scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds);
    scenario.Answer("kubectl diff", 1, "diff -u -N LIVE/x MERGED/x\n");
    const ProgramRun run = scenario.RunProgram(ZORVANCTL_PATH, c.words, {}, nullptr, StandardOutput::kFull);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_THAT(run.err, testing::EndsWith(c.err)) << shown;
    for (const std::string& call : scenario.Calls()) {
      EXPECT_EQ(call.find("kubectl apply"), std::string::npos) << shown;
    }
  }
}

// init --print-yaml | head: the reader is gone before the first stream is
// printed, so nothing reaches the cluster.
TEST(OutputTest, AClosedPipeStopsBeforeTheNextClusterStep) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"init", "--print-yaml"}, {"delete", "--all", "--print-yaml"}}) {
    const std::string shown = testing::PrintToString(words);
    Scenario scenario;
    WriteSmallBundle(scenario);
    scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds);
    const ProgramRun run =
        scenario.RunProgram(ZORVANCTL_PATH, words, {}, nullptr, StandardOutput::kBrokenPipe);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_THAT(run.err, testing::EndsWith("Error: unable to exec kubectl: unable to print yaml config: "
                                           "unable to write output: broken pipe\n"))
        << shown;
    for (const std::string& call : scenario.Calls()) {
      EXPECT_EQ(call.find(" -f -"), std::string::npos) << shown << ": " << call;
    }
  }
}

}  // namespace
}  // namespace zorvan::e2e

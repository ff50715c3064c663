// check-ready --wait: checks again until everything is ready or the time is
// up, one line each time what it waits for changes, and stops on a signal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

using testing::EndsWith;
using testing::StartsWith;

const std::string kController = "kubectl get deployment -n zorvan-system";
const std::string kAvailable = R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})";
const std::string kRunning = R"({"status":{"state":"Running"}})";
const std::string kCreating = R"({"status":{"state":"creating"}})";

class WaitTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteSmallBundle(scenario_);
    scenario_.Answer(kController, 0, kAvailable);
  }
  Scenario scenario_;
};

TEST_F(WaitTest, SucceedsOnceTheComponentsComeUp) {
  scenario_.Answer("kubectl get zorvandatastore", 0, kCreating, "", 1);
  scenario_.Answer("kubectl get", 0, kRunning);
  const ProgramRun run = scenario_.Run({"check-ready", "--wait", "1m"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kParsing +
                         "waiting for zorvandatastore default (state: creating)\n"
                         "All containers are ready.\n");
  // Two rounds: the first up to the datastore, then all eight checks.
  EXPECT_EQ(scenario_.Calls().size(), 1u + 2u + 7u);
}

TEST_F(WaitTest, GivesUpWithTheLastReason) {
  scenario_.Answer("kubectl get zorvanenvironment", 0, kCreating);
  scenario_.Answer("kubectl get", 0, kRunning);
  const ProgramRun run = scenario_.Run({"check-ready", "--wait=3s"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, StartsWith(kParsing + "waiting for zorvanenvironment my-org-dev-"));
  EXPECT_THAT(run.err,
              testing::MatchesRegex(
                  "(.|\n)*\\(state: creating\\)\nError: timed out waiting for readiness: ready check "
                  "failed: zorvanenvironment my-org-dev-[0-9a-f]+ is not running\n"));
  // However many rounds fitted, the last one got as far as the environment.
  EXPECT_THAT(scenario_.Calls().back(), StartsWith("kubectl get zorvanenvironment"));
}

// A check that never answers ends at the end of --wait, with what the check
// before it found; kubectl and what it started are stopped.
TEST_F(WaitTest, ACheckStillRunningAtTheEndIsStopped) {
  scenario_.Answer("kubectl get zorvandatastore", 0, kCreating, "", 1);
  scenario_.Hang("kubectl get zorvandatastore", 60);
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = scenario_.Run({"check-ready", "--wait=3s"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            kParsing +
                "waiting for zorvandatastore default (state: creating)\n"
                "Error: timed out waiting for readiness: ready check failed: zorvandatastore default "
                "is not running\n");
  EXPECT_FALSE(scenario_.HangingCallWokeUp());

  // Hanging from the start, the time-out itself is the reason.
  Scenario scenario;
  WriteSmallBundle(scenario);
  scenario.Answer(kController, 0, kAvailable);
  scenario.Hang("kubectl get zorvandatastore", 60);
  const ProgramRun first = scenario.Run({"check-ready", "--wait=2s"});
  EXPECT_EQ(first.status, 1);
  EXPECT_EQ(first.err,
            kParsing +
                "Error: timed out waiting for readiness: ready check failed: error executing 'kubectl "
                "-n zorvan get zorvandatastore default' command: no answer from kubectl before the "
                "end of --wait\n");
  EXPECT_FALSE(scenario.HangingCallWokeUp());
}

// Whether the process is waiting in a pause, as the kernel tells: its sleep
// waits for the signals it passes on.
bool Pausing(pid_t pid) {
  std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
  std::string where;
  return std::getline(wchan, where) && where.find("sigtimedwait") != std::string::npos;
}

TEST_F(WaitTest, ASignalWhileItSleepsStopsIt) {
  scenario_.Answer("kubectl get zorvandatastore", 0, kCreating);
  size_t callsWhenSignalled = 0;
  const ProgramRun run = scenario_.Run({"check-ready", "--wait", "10m"}, [&](pid_t zorvanctl) {
    for (int attempt = 0; attempt < 2000 && !Pausing(zorvanctl); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    callsWhenSignalled = scenario_.Calls().size();
    ::kill(zorvanctl, SIGINT);
  });
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_THAT(run.err, EndsWith("(state: creating)\nError: received signal: interrupt\n"));
  EXPECT_GE(callsWhenSignalled, 3u);
  // Nothing is asked after the signal.
  EXPECT_EQ(scenario_.Calls().size(), callsWhenSignalled);
}

TEST_F(WaitTest, ASignalDuringACheckStopsKubectlAndTheWait) {
  scenario_.Hang("kubectl get zorvandatastore", 30);
  const ProgramRun run = scenario_.Run({"check-ready", "--wait", "10m"}, [&](pid_t zorvanctl) {
    ASSERT_NE(scenario_.WaitForHangingCall(), 0);
    ::kill(zorvanctl, SIGTERM);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_FALSE(scenario_.HangingCallWokeUp());
  EXPECT_THAT(scenario_.Calls().back(), StartsWith("kubectl get zorvandatastore"));
  EXPECT_THAT(run.err, testing::Not(testing::HasSubstr("waiting for")));
}

TEST_F(WaitTest, DurationsAreReadAsGoReadsThem) {
  const std::pair<std::string, std::string> refused[] = {
      {"abc", R"(time: invalid duration "abc")"},
      {"10", R"(time: missing unit in duration "10")"},
      {"5 m", R"(time: unknown unit " m" in duration "5 m")"},
  };
  for (const auto& [value, problem] : refused) {
    const ProgramRun run = scenario_.Run({"check-ready", "--wait", value});
    EXPECT_EQ(run.status, 1) << value;
    EXPECT_EQ(run.err, "Error: invalid argument \"" + value + "\" for \"--wait\" flag: " + problem + "\n");
  }
  EXPECT_TRUE(scenario_.Calls().empty());

  // Zero, or less, checks once as without --wait.
  scenario_.Answer("kubectl get zorvandatastore", 0, kCreating);
  for (const char* once : {"0", "-1h"}) {
    const ProgramRun run = scenario_.Run({"check-ready", std::string("--wait=") + once});
    EXPECT_EQ(run.status, 1) << once;
    EXPECT_EQ(run.err, kParsing + "Error: ready check failed: zorvandatastore default is not running\n");
  }
}

}  // namespace
}  // namespace zorvan::e2e

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "operations/operations.h"
#include "support/captured_stream.h"
#include "support/fake_cluster/fake_cluster_client.h"
#include "support/scratch_directory.h"

namespace zorvan::operations {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A clock that moves only when the flow sleeps, and a signal that can be
// made to come at a chosen sleep.
class FakeClock {
 public:
  Clock clock() {
    return {[this] { return now_; },
            [this](nanoseconds pause) -> Status {
              sleeps.push_back(pause);
              if (static_cast<int>(sleeps.size()) == signalAtSleep) signalled = true;
              if (signalled) return Error("received signal: interrupt");
              now_ += pause;
              return Ok();
            },
            [this]() -> Status {
              if (signalled) return Error("received signal: interrupt");
              return Ok();
            }};
  }

  // Time that passes without a sleep, as while kubectl runs.
  void Advance(nanoseconds time) { now_ += time; }

  std::vector<nanoseconds> sleeps;
  int signalAtSleep = 0;  // counted from 1; 0 for never
  bool signalled = false;

 private:
  std::chrono::steady_clock::time_point now_;
};

class WaitUntilReadyTest : public ::testing::Test {
 protected:
  WaitUntilReadyTest() {
    scratch_.Write("config/values.yaml", "namespace: zorvan\n");
    scratch_.Write("overrides.yaml", "org: my-org\nenvs: [{name: dev}]\n");
    options_.overridesPath = scratch_.Join("overrides.yaml");
  }

  Status Wait(nanoseconds wait) {
    options_.wait = wait;
    const Services services{cluster_, [](const config::Config&, bool) { return Ok(); },
                            [this](std::string_view text) { err_ += text; }, scratch_.path()};
    return WaitUntilReady(options_, services, clock_.clock());
  }

  // The component checks called, without the loading before them.
  std::vector<std::string> Checks() const {
    std::vector<std::string> checks;
    for (const std::string& call : cluster_.calls) {
      if (call.starts_with("CheckReady") || call.starts_with("ReadyReport")) checks.push_back(call);
    }
    return checks;
  }

  void PendingTimes(const std::string& method, const cluster::Pending& pending, int times) {
    for (int i = 0; i < times; ++i) cluster_.pending[method].push_back(pending);
  }

  test_support::ScratchDirectory scratch_;
  test_support::FakeClusterClient cluster_;
  FakeClock clock_;
  CheckReadyOptions options_;
  std::string err_;
};

const cluster::Pending kCreating{"zorvanenvironment", "my-org-dev-1", "state: creating"};

TEST_F(WaitUntilReadyTest, ChecksAgainUntilEverythingIsReady) {
  PendingTimes("CheckReadyEnv", kCreating, 1);
  ASSERT_TRUE(Wait(90s).ok());
  EXPECT_EQ(err_,
            "waiting for zorvanenvironment my-org-dev-1 (state: creating)\nAll containers are ready.\n");
  EXPECT_THAT(clock_.sleeps, ElementsAre(2s));
  EXPECT_EQ(Checks().size(), 12u);  // two rounds of six checks
}

TEST_F(WaitUntilReadyTest, SaysOnlyWhenWhatItWaitsForChanges) {
  const cluster::Pending datastore{"zorvandatastore", "default", "no status yet"};
  PendingTimes("CheckReadyDatastore", datastore, 3);
  PendingTimes("CheckReadyEnv", kCreating, 2);
  PendingTimes("CheckReadyEnv", {"zorvanenvironment", "my-org-dev-1", "state: updating"}, 3);
  ASSERT_TRUE(Wait(10min).ok());
  EXPECT_EQ(err_,
            "waiting for zorvandatastore default (no status yet)\n"
            "waiting for zorvanenvironment my-org-dev-1 (state: creating)\n"
            "waiting for zorvanenvironment my-org-dev-1 (state: updating)\n"
            "All containers are ready.\n");
  // Back-off from two seconds, by half each time, to at most fifteen.
  EXPECT_THAT(clock_.sleeps, ElementsAreArray<nanoseconds>({2s, 3s, 4500ms, 6750ms, 10125ms, 15s, 15s, 15s}));
}

TEST_F(WaitUntilReadyTest, GivesUpWithTheLastReasonAndNeverSleepsPastTheEnd) {
  PendingTimes("CheckReadyEnv", kCreating, 100);
  Status status = Wait(10s);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "timed out waiting for readiness: ready check failed: zorvanenvironment my-org-dev-1 is not "
            "running");
  EXPECT_THAT(clock_.sleeps, ElementsAre(2s, 3s, 4500ms, 500ms));
  EXPECT_EQ(err_, "waiting for zorvanenvironment my-org-dev-1 (state: creating)\n");
}

// The queries end with the wait; a round that the end cut short found
// nothing, and what the round before found is the answer.
TEST_F(WaitUntilReadyTest, ARoundCutShortAtTheEndKeepsTheReasonBeforeIt) {
  PendingTimes("CheckReadyDatastore", {"zorvandatastore", "default", "no status yet"}, 1);
  PendingTimes("CheckReadyDatastore", {"query", "cut short", "no answer from kubectl"}, 1);
  int checks = 0;
  cluster_.beforeCheck = [&] {
    if (++checks == 4) clock_.Advance(30s);  // the second round's datastore check hangs
  };
  Status status = Wait(10s);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(cluster_.queriesEnd, std::chrono::steady_clock::time_point() + 10s);
  EXPECT_EQ(status.error().message(),
            "timed out waiting for readiness: ready check failed: zorvandatastore default is not running");
  EXPECT_EQ(err_, "waiting for zorvandatastore default (no status yet)\n");
  EXPECT_THAT(clock_.sleeps, ElementsAre(2s));
  EXPECT_EQ(checks, 4);
}

TEST_F(WaitUntilReadyTest, ACheckThatCannotAskTheClusterIsTriedAgainOnOneLine) {
  cluster_.failures["CheckReadyDatastore"] = "exit status 1: Unable to connect\nretrying";
  Status status = Wait(3s);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "timed out waiting for readiness: exit status 1: Unable to connect\nretrying");
  EXPECT_EQ(err_, "waiting for CheckReadyDatastore zorvan (exit status 1: Unable to connect retrying)\n");
  EXPECT_THAT(clock_.sleeps, ElementsAre(2s, 1s));
}

TEST_F(WaitUntilReadyTest, TheReportIsWrittenOnceAtTheEnd) {
  options_.format = "junit";
  PendingTimes("ReadyReport", {"pod", "zorvan/rt-1", "ContainersReady: False"}, 1);
  ASSERT_TRUE(Wait(1min).ok());
  EXPECT_THAT(Checks(), ElementsAre("ReadyReport zorvan plain", "ReadyReport zorvan plain",
                                    "ReadyReport zorvan junit"));
  EXPECT_EQ(err_, "waiting for pod zorvan/rt-1 (ContainersReady: False)\n");

  // Timed out, the report still comes, and then the failure.
  cluster_ = {};
  err_.clear();
  PendingTimes("ReadyReport", {"pod", "zorvan/rt-1", "ContainersReady: False"}, 100);
  Status status = Wait(3s);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "timed out waiting for readiness: ready check failed: ready check failed: pod zorvan/rt-1 is "
            "not running");
  EXPECT_EQ(Checks().back(), "ReadyReport zorvan junit");

  // Any other format is the report itself: polled as it is, not written.
  cluster_ = {};
  options_.format = "json";
  ASSERT_TRUE(Wait(3s).ok());
  EXPECT_THAT(Checks(), ElementsAre("ReadyReport zorvan json"));
}

// -o json: the document of the last round only, on standard output, in
// place of the sentence; the waiting lines as without it.
TEST_F(WaitUntilReadyTest, AsJsonPrintsTheLastRoundOnly) {
  options_.output = "json";
  PendingTimes("CheckReadyEnv", kCreating, 1);
  test_support::CapturedStream out(STDOUT_FILENO);
  ASSERT_TRUE(Wait(90s).ok());
  const nlohmann::json ready = nlohmann::json::parse(out.Finish());
  EXPECT_EQ(ready["ready"], true);
  EXPECT_EQ(ready["checks"].size(), 6u);
  EXPECT_EQ(err_, "waiting for zorvanenvironment my-org-dev-1 (state: creating)\n");

  // Timed out: every component of the last round, the one not ready among them.
  cluster_ = {};
  err_.clear();
  PendingTimes("CheckReadyDatastore", {"zorvandatastore", "default", "no status yet"}, 100);
  test_support::CapturedStream out2(STDOUT_FILENO);
  Status status = Wait(3s);
  const nlohmann::json late = nlohmann::json::parse(out2.Finish());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "timed out waiting for readiness: ready check failed: zorvandatastore default is not running");
  EXPECT_EQ(late["ready"], false);
  ASSERT_EQ(late["checks"].size(), 6u);
  EXPECT_EQ(late["checks"][1]["state"], "not running");
  EXPECT_EQ(late["checks"][1]["reason"], "no status yet");
  EXPECT_EQ(late["checks"][5]["state"], "running");

  // The pod report: every pod, polled as it is.
  cluster_ = {};
  options_.format = "plain";
  cluster_.pods = {{"pod", "zorvan", "rt-1", true, "ready", ""}};
  test_support::CapturedStream out3(STDOUT_FILENO);
  ASSERT_TRUE(Wait(3s).ok());
  EXPECT_EQ(nlohmann::json::parse(out3.Finish())["checks"][0]["name"], "rt-1");
  EXPECT_EQ(cluster_.calls.back(), "PodStates zorvan");
}

TEST_F(WaitUntilReadyTest, ASignalStopsItWithoutAnotherCheck) {
  PendingTimes("CheckReadyEnv", kCreating, 100);
  clock_.signalAtSleep = 2;
  Status status = Wait(10min);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "received signal: interrupt");
  EXPECT_EQ(Checks().size(), 12u);

  // One that came while kubectl ran stops it before it says or sleeps anything.
  cluster_ = {};
  clock_ = {};
  err_.clear();
  PendingTimes("CheckReadyEnv", kCreating, 100);
  clock_.signalled = true;
  EXPECT_FALSE(Wait(10min).ok());
  EXPECT_EQ(err_, "");
  EXPECT_TRUE(clock_.sleeps.empty());
}

}  // namespace
}  // namespace zorvan::operations

// The answers that scripts read, on the demo cluster as it goes from empty to
// installed: check-ready -o json parses as JSON and agrees with the exit
// status; --quiet leaves kubectl's lines and drops zorvanctl's progress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct Answer {
  int status = 0;
  nlohmann::json document;
  std::string err;
};

// check-ready -o json with the words after it; the document must parse.
Answer CheckReady(const DemoSession& session, std::vector<std::string> words) {
  words.insert(words.begin(), {"check-ready", "-o", "json"});
  const e2e::ProgramRun run = session.Zorvanctl(words);
  Answer answer{run.status, nlohmann::json::parse(run.out, nullptr, /*allow_exceptions=*/false), run.err};
  EXPECT_FALSE(answer.document.is_discarded()) << run.out;
  if (answer.document.is_discarded()) return answer;
  EXPECT_EQ(answer.document["ready"], run.status == 0) << run.out;
  return answer;
}

// "kind state" of each check, in order.
std::vector<std::string> States(const nlohmann::json& document) {
  std::vector<std::string> states;
  for (const auto& check : document["checks"]) {
    states.push_back(check["kind"].get<std::string>() + " " + check["state"].get<std::string>());
  }
  return states;
}

TEST(MachineOutputTest, CheckReadyAsJsonFromAnEmptyClusterToAReadyOne) {
  DemoSession session;
  const Status started = session.Start({});
  ASSERT_TRUE(started) << started.error().message();

  // Empty: no controller, and the operators' resource types are unknown.
  Answer empty = CheckReady(session, {});
  EXPECT_EQ(empty.status, 1);
  EXPECT_THAT(States(empty.document),
              ::testing::ElementsAre("deployment not installed", "zorvandatastore unknown"));
  EXPECT_THAT(empty.err, HasSubstr("Error: ready check failed: zorvan-controller-manager is not installed"));
  Answer empty_pods = CheckReady(session, {"--format", "plain"});
  EXPECT_EQ(empty_pods.status, 1);
  EXPECT_THAT(States(empty_pods.document), Contains("namespace no pods"));

  // Half-installed: the operators run, the components are not there yet.
  const e2e::ProgramRun init = session.Zorvanctl({"init", "--quiet"});
  ASSERT_EQ(init.status, 0) << init.err;
  Answer half = CheckReady(session, {});
  EXPECT_EQ(half.status, 1);
  EXPECT_THAT(States(half.document),
              ::testing::ElementsAre("deployment running", "zorvandatastore not installed",
                                     "zorvantelemetry not installed", "zorvanredis not installed",
                                     "zorvanorganization not installed", "zorvanenvironment not installed",
                                     "zorvanenvironment not installed"));
  EXPECT_EQ(half.document["checks"][0]["name"], "zorvan-controller-manager");
  EXPECT_EQ(half.document["checks"][1]["reason"], "not installed");
  Answer half_pods = CheckReady(session, {"--format", "plain"});
  EXPECT_EQ(half_pods.status, 1);
  EXPECT_THAT(States(half_pods.document), Contains("pod ready"));

  // Ready: the same document, every component running; the sentence is not
  // written, as the document carries the verdict.
  const e2e::ProgramRun apply = session.Zorvanctl({"apply", "--quiet"});
  ASSERT_EQ(apply.status, 0) << apply.err;
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"--wait", "1m"}}) {
    Answer ready = CheckReady(session, words);
    EXPECT_EQ(ready.status, 0) << ready.err;
    EXPECT_EQ(ready.document["checks"].size(), 7u);
    EXPECT_THAT(States(ready.document), Each(::testing::EndsWith(" running")));
    EXPECT_THAT(ready.err, Not(HasSubstr("All containers are ready.")));
  }
  // The demo cluster runs no operators, so nothing makes the runtime's pods.
  Answer ready_pods = CheckReady(session, {"--format", "plain"});
  EXPECT_EQ(ready_pods.status, 1);
  EXPECT_THAT(States(ready_pods.document), Each(::testing::AnyOf("pod ready", "namespace no pods")));
  EXPECT_THAT(States(ready_pods.document), Contains("pod ready").Times(::testing::Ge(2)));
}

// Each line on standard error is one of kubectl's: "<kind>/<name> <what it did>" or
// "<kind> \"<name>\" deleted".
void ExpectOnlyKubectlLines(const std::string& err) {
  EXPECT_NE(err, "");
  for (const std::string& line : Lines(err)) {
    EXPECT_THAT(line,
                ::testing::MatchesRegex("[a-z.0-9-]+/[a-z.0-9-]+ (created|serverside-applied|configured|"
                                        "unchanged|condition met)|[a-z.0-9-]+ \"[a-z.0-9-]+\" deleted"));
  }
}

TEST(MachineOutputTest, QuietLeavesKubectlsLinesAndDropsTheProgress) {
  DemoSession session;
  const Status started = session.Start({});
  ASSERT_TRUE(started) << started.error().message();
  const e2e::ProgramRun init = session.Zorvanctl({"init", "--quiet"});
  ASSERT_EQ(init.status, 0) << init.err;
  ExpectOnlyKubectlLines(init.err);
  const e2e::ProgramRun loud = session.Zorvanctl({"apply"});
  ASSERT_EQ(loud.status, 0) << loud.err;
  EXPECT_THAT(loud.err, StartsWith("Parsing file: config/values.yaml\nParsing file: overrides.yaml\n"));
  EXPECT_THAT(loud.err, HasSubstr("\nInvoking \"kubectl apply\" with YAML config...\n\n"));
  const e2e::ProgramRun quiet = session.Zorvanctl({"--quiet", "apply"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  ExpectOnlyKubectlLines(quiet.err);
  const e2e::ProgramRun remove = session.Zorvanctl({"delete", "--all", "--quiet"});
  ASSERT_EQ(remove.status, 0) << remove.err;
  ExpectOnlyKubectlLines(remove.err);
}

}  // namespace
}  // namespace zorvan::bundle_test

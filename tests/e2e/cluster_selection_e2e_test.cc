// --context and --kubeconfig reach every kubectl and oc call of every
// command, ahead of the verb, and change nothing when they are not given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// Everything installed, on OpenShift with Istio, so that every kind of call
// is made: detectors, queries, deletions, waits, pipes into kubectl and oc,
// and a template that asks the cluster itself.
void EverythingInstalled(Scenario& scenario) {
  WriteSmallBundle(scenario);
  scenario.WriteFile("templates/zorvan-init.yaml",
                     "kind: Namespace\nname: {{.Namespace}}\nmesh: {{OrlanInstalled}}\n"
                     "cluster: {{.K8sCluster.Name}}");
  scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds + kIstioCrds + kOpenShiftCrds);
  scenario.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
  scenario.Answer("kubectl get deployment -n zorvan-system", 0,
                  R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})");
  for (const char* list :
       {"kubectl get pods", "kubectl get gateways", "kubectl get virtualservices", "kubectl get Jobs"}) {
    scenario.Answer(list, 0, R"({"items":[]})");
  }
  scenario.Answer("kubectl get zorvan", 0, R"({"status":{"state":"Running"}})");
  scenario.Answer("kubectl config current-context", 0, "shell-context\n");
}

const std::vector<std::vector<std::string>> kCommands = {{"init"},
                                                         {"apply"},
                                                         {"diff"},
                                                         {"delete", "--all"},
                                                         {"check-ready"},
                                                         {"check-ready", "--format", "junit"},
                                                         {"check-ready", "--wait", "1m"},
                                                         {"diagnostic"},
                                                         {"diagnostic", "delete"}};

// The calls of one successful run of the command with the extra words.
std::vector<std::string> CallsOf(const std::vector<std::string>& command,
                                 const std::vector<std::string>& extra) {
  Scenario scenario;
  EverythingInstalled(scenario);
  std::vector<std::string> words = command;
  words.insert(words.end(), extra.begin(), extra.end());
  const ProgramRun run = scenario.Run(words);
  EXPECT_EQ(run.status, 0) << run.err;
  return scenario.Calls();
}

TEST(ClusterSelectionTest, EveryCallRunsAgainstTheChosenCluster) {
  // A context that looks like a flag stays the flag's value.
  const std::vector<std::string> selection = {"--context", "--prod", "--kubeconfig=cfg/kube config"};
  for (const auto& command : kCommands) {
    SCOPED_TRACE(testing::PrintToString(command));
    const std::vector<std::string> calls = CallsOf(command, selection);
    EXPECT_FALSE(calls.empty());
    for (const std::string& call : calls) {
      const std::string program = call.substr(0, call.find(' '));
      EXPECT_THAT(call, StartsWith(program + " --context=--prod --kubeconfig=cfg/kube config "));
      // The context named is the cluster's name; the current one is not asked for.
      EXPECT_THAT(call, testing::Not(HasSubstr("current-context")));
    }
  }
}

TEST(ClusterSelectionTest, TheChosenContextNamesTheCluster) {
  Scenario scenario;
  EverythingInstalled(scenario);
  ASSERT_EQ(scenario.Run({"init", "--context=prod-east"}).status, 0);
  EXPECT_THAT(scenario.Inputs().front(), HasSubstr("mesh: true\ncluster: prod-east\n"));

  // With only a configuration file, its current context names the cluster.
  scenario.ForgetCalls();
  ASSERT_EQ(scenario.Run({"init", "--kubeconfig", "other"}).status, 0);
  EXPECT_EQ(scenario.Calls().front(), "kubectl --kubeconfig=other config current-context");
  EXPECT_THAT(scenario.Inputs().front(), HasSubstr("mesh: true\ncluster: shell-context\n"));
}

TEST(ClusterSelectionTest, WithoutTheFlagsOrWithEmptyValuesNoCallChanges) {
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--context=", "--kubeconfig="}}) {
    for (const auto& command : kCommands) {
      SCOPED_TRACE(testing::PrintToString(command) + testing::PrintToString(extra));
      const std::vector<std::string> calls = CallsOf(command, extra);
      EXPECT_THAT(calls, testing::Contains(kContext));
      for (const std::string& call : calls) {
        EXPECT_THAT(call, testing::Not(testing::AnyOf(HasSubstr("--context"), HasSubstr("--kubeconfig"))));
      }
    }
  }
}

}  // namespace
}  // namespace zorvan::e2e

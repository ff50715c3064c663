// What the flags' values make of a run: a value is never another flag, a
// settings group names one that exists, and each dry-run spelling reaches
// kubectl as the mode it stands for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "scenario.h"
#include "small_bundle.h"
#include "support/scratch_directory.h"

namespace zorvan::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

void InstalledCluster(Scenario& scenario) {
  WriteSmallBundle(scenario);
  scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds + kIstioCrds);
  scenario.Answer("kubectl get gateways.networking.istio.io", 0,
                  R"({"items":[{"metadata":{"name":"old","ownerReferences":[{"apiVersion":)"
                  R"("zorvan.io/v1alpha1","kind":"ZorvanDeployment"}]}}]})");
  scenario.Answer("kubectl get virtualservices.networking.istio.io", 0, R"({"items":[]})");
  scenario.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
  scenario.Answer(
      "kubectl get Jobs", 0,
      R"({"items":[{"metadata":{"name":"backup","ownerReferences":[{"kind":"ZorvanOrganization"}]}}]})");
}

// "delete --all -s --dry-run=server" once deleted everything for real: -s
// took the dry run as its value, and --all ignored it.
TEST(FlagValueTest, NothingRunsWhenAValueIsMissingOrNamesNothing) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
    int status = 1;
  };
  const std::string kNeedsSettings = "Error: flag needs an argument: --settings\n";
  const std::string kVirtualhosts = "must be \"virtualhosts\"\n";
  const Case cases[] = {
      {{"delete", "--all", "-s", "--dry-run=server"}, kNeedsSettings},
      {{"apply", "-s", "--dry-run=server"}, kNeedsSettings},
      {{"apply", "--settings", "--org"}, kNeedsSettings},
      {{"delete", "-s", "-f", "overrides.yaml"}, kNeedsSettings},
      {{"delete", "--env", "--all"}, "Error: flag needs an argument: --env\n"},
      {{"init", "-f", "--dry-run=client"}, "Error: flag needs an argument: --file-override-config\n"},
      {{"init", "--dry-run", "--print-yaml"}, "Error: flag needs an argument: --dry-run\n"},
      {{"check-ready", "--format", "-h"}, "Error: flag needs an argument: --format\n"},
      {{"apply", "--settings", "virtualhost"},
       "Error: invalid settings value \"virtualhost\": " + kVirtualhosts},
      {{"delete", "--settings=hosts", "--dry-run=server"},
       "Error: invalid settings value \"hosts\": " + kVirtualhosts},
      {{"diff", "-s", "zorvan"}, "Error: invalid settings value \"zorvan\": " + kVirtualhosts, 2},
      {{"delete", "--all", "--settings", "virtualhosts", "--dry-run=server"},
       "Error: --settings cannot be combined with --all: --all deletes every component\n"},
  };
  for (const Case& c : cases) {
    const std::string shown = testing::PrintToString(c.words);
    Scenario scenario;
    InstalledCluster(scenario);
    const ProgramRun run = scenario.Run(c.words);
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    EXPECT_THAT(scenario.Calls(), IsEmpty()) << shown;
  }
}

// Only the command's own flags are refused as values: anything else that
// begins with "-" is a value like any other.
TEST(FlagValueTest, AValueThatOnlyBeginsWithADashIsTaken) {
  Scenario scenario;
  InstalledCluster(scenario);
  ProgramRun run = scenario.Run({"apply", "--env", "-dev", "--dry-run=client"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Error: -dev env is not part of the setup\n"));

  scenario.WriteFile("-my-overrides.yaml", "org: my-org\nenvs: [{name: qa}]\n");
  scenario.ForgetCalls();
  run = scenario.Run({"apply", "-f", "-my-overrides.yaml", "--env", "qa", "--dry-run=client"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scenario.Inputs(), std::vector<std::string>{"\n---\nkind: ZorvanEnvironment\nname: qa\n"});
}

struct DryRunCalls {
  std::vector<std::string> calls;
  std::vector<std::string> inputs;
  ProgramRun run;
};

DryRunCalls RunWith(const std::vector<std::string>& words) {
  Scenario scenario;
  InstalledCluster(scenario);
  const ProgramRun run = scenario.Run(words);
  return {scenario.Calls(), scenario.Inputs(), run};
}

// kubectl reads a boolean --dry-run with a deprecation warning on its error
// stream, which failed init's client-side dry run; "none" and "false" are no
// dry run at all.
TEST(DryRunSpellingTest, EverySpellingRunsAsTheModeItStandsFor) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"init"}, {"apply"}, {"delete", "--all", "--datastore"}, {"diagnostic"}}) {
    const DryRunCalls none = RunWith(command);
    ASSERT_EQ(none.run.status, 0) << testing::PrintToString(command) << none.run.err;
    struct Spelling {
      std::vector<std::string> values;
      std::string mode;
    };
    const Spelling spellings[] = {{{"none", "false", "0"}, ""}, {{"true", "True", "1"}, "client"}};
    for (const Spelling& spelling : spellings) {
      std::vector<std::string> words = command;
      if (!spelling.mode.empty()) words.push_back("--dry-run=" + spelling.mode);
      const DryRunCalls want = spelling.mode.empty() ? none : RunWith(words);
      for (const std::string& value : spelling.values) {
        words = command;
        words.push_back("--dry-run=" + value);
        const DryRunCalls got = RunWith(words);
        const std::string shown = testing::PrintToString(words);
        EXPECT_EQ(got.run.status, 0) << shown << got.run.err;
        EXPECT_EQ(got.calls, want.calls) << shown;
        EXPECT_EQ(got.inputs, want.inputs) << shown;
      }
    }
  }
}

// A server-side dry run previews the server-side apply that init makes.
TEST(DryRunSpellingTest, InitPreviewsTheOperatorsServerSide) {
  const std::string kServerSide =
      "kubectl apply --server-side --force-conflicts -v=0 --timeout=3m --validate=false";
  struct Case {
    std::string dryRun;
    std::string finalApply;
  } cases[] = {
      {"", kServerSide + " -f -"},
      {"none", kServerSide + " -f -"},
      {"server", kServerSide + " --dry-run=server -f -"},
      {"client", "kubectl apply -v=0 --timeout=3m --validate=false --dry-run=client -f -"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"init"};
    if (!c.dryRun.empty()) words.push_back("--dry-run=" + c.dryRun);
    const DryRunCalls run = RunWith(words);
    EXPECT_EQ(run.run.status, 0) << c.dryRun << run.run.err;
    ASSERT_FALSE(run.calls.empty()) << c.dryRun;
    EXPECT_EQ(run.calls.back(), c.finalApply) << c.dryRun;
  }
}

// The real client, where it is installed, refuses a bad flag or a bad
// combination before it asks any cluster; every command line of the dry
// runs must get past that point.
TEST(DryRunSpellingTest, TheRealKubectlTakesEveryCommandLine) {
  const std::string kubectl = "/usr/bin/kubectl";
  if (access(kubectl.c_str(), X_OK) != 0) GTEST_SKIP() << "no kubectl client on this machine";
  test_support::ScratchDirectory scratch;
  // A cluster that refuses every connection at once.
  scratch.Write("kubeconfig",
                "apiVersion: v1\nkind: Config\ncurrent-context: c\n"
                "clusters: [{name: c, cluster: {server: \"https://127.0.0.1:1\"}}]\n"
                "contexts: [{name: c, context: {cluster: c, user: u}}]\n"
                "users: [{name: u, user: {token: t}}]\n");
  scratch.Write("manifest.yaml", "apiVersion: v1\nkind: ConfigMap\nmetadata: {name: x, namespace: zorvan}\n");
  std::vector<std::string> lines;
  for (const std::string dryRun : {"", "--dry-run=true", "--dry-run=none", "--dry-run=server"}) {
    for (std::vector<std::string> words :
         {std::vector<std::string>{"init"}, {"apply"}, {"delete", "--all", "--datastore"}}) {
      if (!dryRun.empty()) words.push_back(dryRun);
      for (const std::string& call : RunWith(words).calls) {
        if (call.find(" -f -") != std::string::npos || call.rfind("kubectl delete ", 0) == 0) {
          if (std::find(lines.begin(), lines.end(), call) == lines.end()) lines.push_back(call);
        }
      }
    }
  }
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::vector<std::string> args;
    std::istringstream words(line);
    std::string word;
    words >> word;  // the program's name
    // The stream comes from a file here: the flags are what is checked.
    while (words >> word) args.push_back(word == "-" ? scratch.Join("manifest.yaml") : word);
    args.insert(args.begin(), "--kubeconfig=" + scratch.Join("kubeconfig"));
    const ProgramRun run = RunProgram(kubectl, args, scratch.path());
    EXPECT_THAT(run.err, HasSubstr("127.0.0.1:1: connect: connection refused")) << line << "\n" << run.err;
    for (const char* refusal : {"unknown flag", "only works with", "doesn't work with", "deprecated",
                                "Invalid dry-run value", "unknown shorthand"}) {
      EXPECT_THAT(run.err, Not(HasSubstr(refusal))) << line;
    }
  }
}

}  // namespace
}  // namespace zorvan::e2e

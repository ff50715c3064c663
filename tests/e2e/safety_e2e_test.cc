// What keeps a run from hurting a cluster: dry runs that change nothing,
// refusals before the first call, failures that are never reported as
// success, and signals that do not leave kubectl running on its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

// One object named old, owned by a v1alpha1 ZorvanDeployment. The clean-up in apply is expected to
// delete it by that name, so the tests look for "old" in the delete calls.
const std::string kOwnedByOldDeployment =
    R"({"items":[{"metadata":{"name":"old","ownerReferences":[{"apiVersion":"zorvan.io/v1alpha1",)"
    R"("kind":"ZorvanDeployment"}]}}]})";
// The job's owner is a ZorvanOrganization; delete --datastore is expected to list the jobs and
// remove backup by name before it deletes the manifests.
const std::string kOrganizationJobs =
    R"({"items":[{"metadata":{"name":"backup","ownerReferences":[{"kind":"ZorvanOrganization"}]}}]})";

// A cluster with everything installed, on OpenShift, with old mesh resources,
// organization jobs and cert-manager's deployments to find.
void FullCluster(Scenario& scenario) {
  // Earlier rules win, so a test that needs another answer for one of the prefixes below has to
  // add it before calling this function.
  WriteSmallBundle(scenario);
  scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds + kIstioCrds + kOpenShiftCrds);
  scenario.Answer("kubectl get gateways.networking.istio.io", 0, kOwnedByOldDeployment);
  scenario.Answer("kubectl get virtualservices.networking.istio.io", 0, kOwnedByOldDeployment);
  scenario.Answer("kubectl get Jobs", 0, kOrganizationJobs);
  scenario.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
}

// The spaces on both sides make delete count only as a word of its own. The program's name is left
// open, so deletions through oc are caught as well as those through kubectl.
bool Deletes(const std::string& call) {
  return call.find(" delete ") != std::string::npos;
}

// In every dry run, each deletion on the way is a dry run of the same mode,
// in kubectl's own word for it.
TEST(DryRunTest, NothingIsDeletedForReal) {
  const std::vector<std::vector<std::string>> commands = {
      {"init"}, {"apply"}, {"delete", "--all", "--datastore"}, {"diagnostic", "delete"}};
  struct Mode {
    std::string value;
    std::string deletionMode;  // what kubectl gets
  };
  // The boolean spellings mean a client dry run, so the flag on a deletion can differ from the one
  // typed: --dry-run=True has to reach kubectl as --dry-run=client.
  const Mode modes[] = {{"server", "server"}, {"client", "client"}, {"true", "client"}, {"True", "client"}};
  for (const auto& words : commands) {
    for (const Mode& mode : modes) {
      const std::string shown = testing::PrintToString(words) + " " + mode.value;
      Scenario scenario;
      FullCluster(scenario);
      std::vector<std::string> run_words = words;
      run_words.push_back("--dry-run=" + mode.value);
      const ProgramRun run = scenario.Run(run_words);
      EXPECT_EQ(run.status, 0) << shown << run.err;
      for (const std::string& call : scenario.Calls()) {
        if (!Deletes(call)) continue;
        // A deletion that reads manifests ends in " -f -", so the flag stands before that and is
        // followed by a space. A deletion by name ends with the flag itself. Both checks pin the
        // end of the value, so a longer word that merely starts with the mode does not pass.
        if (call.find(" -f -") != std::string::npos) {
          EXPECT_THAT(call, HasSubstr(" --dry-run=" + mode.deletionMode + " ")) << shown;
        } else {
          EXPECT_THAT(call, EndsWith(" --dry-run=" + mode.deletionMode)) << shown;
        }
      }
      // The loop above also passes when there is no deletion at all, so a server dry run must show
      // at least one. The client modes are not held to that.
      if (mode.value == "server") {
        const std::vector<std::string> calls = scenario.Calls();
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), Deletes)) << shown;
      }
    }
  }
}

TEST(DryRunTest, ServerDryRunsDryRunEverySingleDeletion) {
  Scenario scenario;
  FullCluster(scenario);
  ProgramRun run = scenario.Run({"apply", "--dry-run=server"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> calls = scenario.Calls();
  // Whole lines are compared, so a deletion without the flag, in another namespace or of another
  // object does not count, and a repeated one makes the count 2.
  EXPECT_EQ(std::count(calls.begin(), calls.end(),
                       "kubectl delete gateways.networking.istio.io old --ignore-not-found -n zorvan "
                       "--dry-run=server"),
            1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(),
                       "kubectl delete virtualservices.networking.istio.io old --ignore-not-found -n zorvan "
                       "--dry-run=server"),
            1);

  // Empties the record so that the exact list below holds the second run alone. The answers stay
  // in force, which is why the job is still found.
  scenario.ForgetCalls();
  run = scenario.Run({"delete", "--datastore", "--dry-run=server"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The full list in order: the job is looked up and deleted by name first, and the manifests
  // follow in a single call that reads them from its input.
  EXPECT_THAT(scenario.Calls(),
              ElementsAre(kContext, "kubectl get Jobs -n zorvan -o json",
                          "kubectl delete Jobs backup --ignore-not-found -n zorvan --dry-run=server",
                          "kubectl delete --ignore-not-found -v=0 --timeout=3m --dry-run=server -f -"));
}

// kubectl would refuse such a value only after the clean-up had run.
TEST(DryRunTest, UnknownValueIsRefusedBeforeAnythingRuns) {
  const std::vector<std::vector<std::string>> commands = {{"init"},
                                                          {"apply"},
                                                          {"delete", "--all"},
                                                          {"diagnostic"},
                                                          {"diagnostic", "apply"},
                                                          {"diagnostic", "delete"}};
  for (const auto& words : commands) {
    // A misspelling, the right words in the wrong case, words from other vocabularies and a blank.
    // None may fall back to a real run or to some default mode.
    for (const std::string value : {"cleint", "Client", "SERVER", "None", "yes", " "}) {
      Scenario scenario;
      FullCluster(scenario);
      std::vector<std::string> run_words = words;
      run_words.push_back("--dry-run=" + value);
      const ProgramRun run = scenario.Run(run_words);
      const std::string shown = testing::PrintToString(run_words);
      EXPECT_EQ(run.status, 1) << shown;
      // Equality, not a suffix match, shows that the refusal is the sole message: the kParsing
      // text that opens the error stream of other runs must not appear before it.
      EXPECT_EQ(run.err, "Error: invalid dry-run value \"" + value +
                             "\": must be \"none\", \"server\", \"client\", \"true\" or \"false\"\n")
          << shown;
      EXPECT_THAT(scenario.Calls(), IsEmpty()) << shown;
    }
  }
  // Every spelling kubectl takes is accepted.
  for (const std::string value : {"none", "false", "FALSE", "0", "1", "t", "TRUE", "server", "client"}) {
    Scenario scenario;
    FullCluster(scenario);
    // FALSE and TRUE pass here although SERVER and Client are refused above. A check that ignored
    // case throughout, or nowhere, would fail one of the two loops.
    EXPECT_EQ(scenario.Run({"delete", "--dry-run=" + value}).status, 0) << value;
  }
}

// The old mesh resources go only once the new manifests exist.
TEST(CleanUpOrderTest, NothingIsDeletedWhenTheSelectionCannotBeRendered) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  const Case cases[] = {
      {{"apply", "--env", "prod"}, "Error: prod env is not part of the setup\n"},
      {{"delete", "--datastore", "--env", "prod"}, "Error: prod env is not part of the setup\n"},
      {{"delete", "--datastore", "--all", "--env", "prod"}, "Error: prod env is not part of the setup\n"},
  };
  for (const Case& c : cases) {
    Scenario scenario;
    FullCluster(scenario);
    const ProgramRun run = scenario.Run(c.words);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_THAT(run.err, EndsWith(c.error));
    // Queries may have been made by the time rendering fails, so the list of calls need not be
    // empty; only deletions are ruled out.
    for (const std::string& call : scenario.Calls()) EXPECT_FALSE(Deletes(call)) << call;
  }

  Scenario scenario;
  FullCluster(scenario);
  // Written after FullCluster so that this content is what the run finds. The unknown function
  // makes the template itself fail, whereas the cases above fail on the choice of environment.
  scenario.WriteFile("templates/zorvan-redis.yaml", "{{nosuchfunction}}");
  const ProgramRun run = scenario.Run({"apply"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("function \"nosuchfunction\" not defined"));
  for (const std::string& call : scenario.Calls()) EXPECT_FALSE(Deletes(call)) << call;
}

// A template file that yields fewer bytes than its status promised, as one
// truncated while it is read does: the run fails and nothing is sent. A
// kernel attribute file (size 4096, a few bytes to read) stands in for the
// truncation, which a test cannot time.
TEST(CleanUpOrderTest, NothingIsSentWhenATemplateChangesWhileRead) {
  const std::string shrinking = "/sys/devices/system/cpu/online";
  struct stat info;
  // The test depends on the gap between the stated size and the bytes that can be read. Where the
  // file is absent or reports another size, there is no such gap to detect, so the test is
  // skipped.
  if (::stat(shrinking.c_str(), &info) != 0 || info.st_size != 4096) GTEST_SKIP() << "no " << shrinking;
  struct Case {
    std::vector<std::string> words;
    std::string link;
  };
  for (const Case& c : {Case{{"apply"}, "templates/zorvan-redis.yaml"},
                        Case{{"diagnostic", "apply"}, "plugins/diagnostic/collector.yaml"}}) {
    Scenario scenario;
    FullCluster(scenario);
    // create_symlink fails if the path already exists, so the bundle's own file has to go first.
    scenario.RemoveFile(c.link);
    std::filesystem::create_symlink(shrinking, scenario.workDir() + "/" + c.link);
    const ProgramRun run = scenario.Run(c.words);
    EXPECT_EQ(run.status, 1) << c.link;
    EXPECT_THAT(run.err, EndsWith("unable to render template " + c.link + ": read " + c.link +
                                  ": file changed while being read\n"));
    // Checks what the calls read as input, so a partly rendered manifest would be noticed
    // whichever command carried it.
    EXPECT_THAT(scenario.Inputs(), IsEmpty()) << c.link;
    for (const std::string& call : scenario.Calls()) EXPECT_FALSE(Deletes(call)) << call;
  }
}

TEST(CleanUpOrderTest, ApplyRendersThenCleansUpThenApplies) {
  Scenario scenario;
  FullCluster(scenario);
  const ProgramRun run = scenario.Run({"apply", "--org"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kParsing +
                         "cleansing older ZD's (v1alpha1) istio resources...\n"
                         "\nInvoking \"kubectl apply\" with YAML config...\n\n");
  // The namespace is checked before any deletion, each kind is listed just before its own
  // deletion, and apply comes last. Rendering makes no call and so cannot be seen in this list;
  // that it comes before the deletions is what the failing templates above show.
  EXPECT_THAT(
      scenario.Calls(),
      ElementsAre(kGetCrd, kGetCrd, kContext, "kubectl get ns zorvan -o jsonpath='{.status.phase}'", kGetCrd,
                  "kubectl get gateways.networking.istio.io -n zorvan -o json",
                  "kubectl delete gateways.networking.istio.io old --ignore-not-found -n zorvan",
                  "kubectl get virtualservices.networking.istio.io -n zorvan -o json",
                  "kubectl delete virtualservices.networking.istio.io old --ignore-not-found -n zorvan",
                  "kubectl apply -v=0 --timeout=3m -f -"));
}

// A failure that something else on the error stream explains is a failure.
TEST(FailureTest, ToleratedLinesDoNotHideOtherErrors) {
  Scenario scenario;
  FullCluster(scenario);
  // Pairs a missing kind, which may be tolerated, with a Forbidden error, which may not. Skipping
  // the first line must not turn the exit status 1 into a success.
  scenario.Answer("kubectl apply", 1, "",
                  "error: no matches for kind \"ZorvanRoute\"\nError from server (Forbidden): no\n");
  ProgramRun run = scenario.Run({"apply", "--dry-run=client"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(
      run.err,
      EndsWith("Error from server (Forbidden): no\n"
               "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"));

  // oc's NotFound means an object already gone only to a delete.
  Scenario openShift;
  FullCluster(openShift);
  // FullCluster includes the OpenShift resource definitions, so init goes through oc. The NotFound
  // answer here is to an apply, where it means the target namespace is missing and nothing was
  // created.
  openShift.Answer("oc apply", 1, "", "Error from server (NotFound): namespaces \"zorvan\" not found\n");
  run = openShift.Run({"init"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              EndsWith("Error from server (NotFound): namespaces \"zorvan\" not found\n"
                       "Error: unable to exec oc: error applying k8s config via oc: exit status 1\n"));
  // The failed call is also the last one: init must not carry on with later steps.
  EXPECT_EQ(openShift.Calls().back(), "oc apply -f -");
}

TEST(FailureTest, NamespaceThatCannotBeCheckedStopsApply) {
  Scenario scenario;
  FullCluster(scenario);
  scenario.Answer("kubectl get ns", 1, "",
                  "Error from server (Forbidden): namespaces \"zorvan\" is forbidden\n");
  const ProgramRun run = scenario.Run({"apply"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing +
                         "Error: namespace not ready: unable to validate namespace readiness: exit status 1: "
                         "Error from server (Forbidden): namespaces \"zorvan\" is forbidden\n");
  // With the namespace query as the last call, neither the clean-up nor the apply can have
  // followed it.
  EXPECT_EQ(scenario.Calls().back(), "kubectl get ns zorvan -o jsonpath='{.status.phase}'");
  // As made, the query carries its request time-out.
  EXPECT_EQ(scenario.CallsAsMade().back(),
            "kubectl --request-timeout=60s get ns zorvan -o jsonpath='{.status.phase}'");
}

// Warnings go to kubectl's error stream and are no part of its JSON.
TEST(FailureTest, QueriesReadOnlyTheOutputStream) {
  Scenario scenario;
  // Added before FullCluster, which has a rule with the same prefix; added after it, this one
  // would not be used and no warning would be printed.
  scenario.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})",
                  "Warning: client-side throttling\n");
  FullCluster(scenario);
  const ProgramRun run = scenario.Run({"init"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The name cm can come only from the JSON answer, so the wait call shows that the answer was
  // parsed despite the warning.
  EXPECT_THAT(scenario.Calls(),
              testing::Contains(
                  "kubectl wait -n=cert-manager --for=condition=available --timeout=300s deployment/cm"));
}

TEST(CheckReadyTest, NothingInstalledIsNotReady) {
  Scenario scenario;
  WriteSmallBundle(scenario);
  ProgramRun run = scenario.Run({"check-ready"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing +
                         "Error: ready check failed: zorvan-controller-manager is not installed in namespace "
                         "zorvan-system\n");

  // Half installed: the operators run, the components are not there.
  scenario.Answer("kubectl get deployment", 0,
                  R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})");
  // The answer covers the deployment queries alone. The check therefore gets past the operators
  // and stops at the first component, the datastore.
  run = scenario.Run({"check-ready"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      kParsing + "Error: ready check failed: zorvandatastore default is not installed in namespace zorvan\n");

  // Components that the overrides switch off are not looked for; an answer
  // without an object is no proof that one is running.
  scenario.WriteFile("overrides.yaml",
                     "org: my-org\ncassandra: {enabled: \"false\"}\nredis: {enabled: \"false\"}\n"
                     "logger: {enabled: \"false\"}\nmetrics: {enabled: \"false\"}\n");
  // The query succeeds but returns an object with no status, so the expected message says "is not
  // running" where an absent component gives "is not installed".
  scenario.Answer("kubectl get zorvanorganization", 0, "{}");
  run = scenario.Run({"check-ready"});
  EXPECT_EQ(run.status, 1);
  // MatchesRegex has to match the whole text, hence the leading group that also takes line breaks.
  // The organization's name is my-org from the overrides plus a hexadecimal suffix, which the
  // pattern leaves open.
  EXPECT_THAT(run.err, testing::MatchesRegex("(.|\n)*Error: ready check failed: zorvanorganization "
                                             "my-org-[0-9a-f]+ is not running\n"));
}

// The report on a cluster after delete --all, and on one where a pod waits
// to be scheduled.
TEST(CheckReadyTest, ReportOnAnEmptyClusterIsNotReady) {
  Scenario scenario;
  WriteSmallBundle(scenario);
  scenario.Answer("kubectl get pods -n istio-system", 0,
                  R"({"items":[{"metadata":{"name":"istiod","namespace":"istio-system"},"status":{)"
                  R"("phase":"Pending","conditions":[{"type":"PodScheduled","status":"False",)"
                  R"("reason":"Unschedulable"}]}}]})");
  // This prefix also fits the istio-system query, so it has to come after the narrower rule; the
  // other way round, the waiting pod would not be reported.
  scenario.Answer("kubectl get pods", 0, R"({"items":[]})");
  ProgramRun run = scenario.Run({"check-ready", "--format", "junit"});
  // In the junit format the verdict is carried by the report and the command still exits with 0.
  // The plain format below exits with 1 for the same cluster.
  EXPECT_EQ(run.status, 0) << run.err;
  // The answers hold a single pod, yet three failures are expected: a listing that comes back
  // empty must count against the cluster too.
  EXPECT_THAT(run.err, HasSubstr("<testsuite tests=\"3\" failures=\"3\" "));
  EXPECT_THAT(run.err, HasSubstr("<testcase classname=\"istio-system\" name=\"istiod\" status=\"Unknown\">"
                                 "<error message=\"Unschedulable\"/></testcase>"));
  run = scenario.Run({"check-ready", "--format", "plain"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Error: ready check failed: one or more pods is not ready: "
                                 R"([{"namespace":"istio-system","pod":"istiod","reason":"Unschedulable",)"));
}

TEST(CheckReadyTest, ReportFailsWhenPodsCannotBeListed) {
  // A listing that fails is not a finding for the report. Even junit, which exits with 0 when pods
  // are not ready, has to exit with 1 here.
  for (const std::string format : {"junit", "text"}) {
    Scenario scenario;
    WriteSmallBundle(scenario);
    scenario.Answer("kubectl get pods -n zorvan-system", 1, "", "Error from server (Forbidden): pods\n");
    scenario.Answer("kubectl get pods", 0, R"({"items":[]})");
    const ProgramRun run = scenario.Run({"check-ready", "--format", format});
    EXPECT_EQ(run.status, 1) << format;
    EXPECT_EQ(run.err,
              kParsing +
                  "Error: ready check failed: unable to check the pods of namespace zorvan-system: error "
                  "executing 'kubectl get pods' command: exit status 1: Error from server (Forbidden): "
                  "pods\n")
        << format;
  }
}

// A word that names nothing is refused before the cluster is touched.
TEST(WordsTest, StrayWordsAreRefused) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  // "delet" is close enough to a real command to earn a suggestion, "foo" is not. --org takes no
  // value, so the word after it is a stray one; ignoring it would act on an organization other
  // than the one typed. A word after "--" is still a word and is refused as well.
  const Case cases[] = {
      {{"diagnostic", "delet"},
       "Error: unknown command \"delet\" for \"zorvanctl diagnostic\"\n\nDid you mean this?\n\tdelete\n\n"
       "Run 'zorvanctl diagnostic --help' for usage.\n"},
      {{"diagnostic", "foo", "--dry-run=client"},
       "Error: unknown command \"foo\" for \"zorvanctl diagnostic\"\nRun 'zorvanctl diagnostic --help' for "
       "usage.\n"},
      {{"delete", "--org", "other-org"}, "Error: unknown command \"other-org\" for \"zorvanctl delete\"\n"},
      {{"apply", "--org", "other-org"}, "Error: unknown command \"other-org\" for \"zorvanctl apply\"\n"},
      {{"init", "now"}, "Error: unknown command \"now\" for \"zorvanctl init\"\n"},
      {{"check-ready", "x"}, "Error: unknown command \"x\" for \"zorvanctl check-ready\"\n"},
      {{"diagnostic", "apply", "x"}, "Error: unknown command \"x\" for \"zorvanctl diagnostic apply\"\n"},
      {{"diagnostic", "delete", "--", "x"},
       "Error: unknown command \"x\" for \"zorvanctl diagnostic delete\"\n"},
  };
  for (const Case& c : cases) {
    Scenario scenario;
    FullCluster(scenario);
    const ProgramRun run = scenario.Run(c.words);
    const std::string shown = testing::PrintToString(c.words);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
    // Refusals belong on the error stream, so a script that captures the output gets nothing.
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_THAT(scenario.Calls(), IsEmpty()) << shown;
  }
}

// A query that never answers (an unreachable API server, a stuck credential
// plugin) is stopped at --request-timeout, which kubectl is given too, and
// the command ends naming the query and the time.
TEST(RequestTimeoutTest, AQueryThatNeverAnswersEndsTheCommand) {
  struct Case {
    std::vector<std::string> words;
    std::string hanging;
    std::string err;
  };
  // The two cases cover both ways to pass the flag and both spellings of its value: a bare 2
  // counts as seconds and is reported as 2s.
  const Case cases[] = {
      {{"apply", "--request-timeout=1s"},
       "kubectl get crd",
       "Error: checking for cert-manager (kubectl get crd): no answer from kubectl within 1s "
       "(--request-timeout)\n"},
      {{"check-ready", "--request-timeout", "2"},
       "kubectl get deployment",
       kParsing +
           "Error: ready check failed: error executing 'kubectl -n zorvan-system get deployment "
           "zorvan-controller-manager' command: no answer from kubectl within 2s (--request-timeout)\n"},
  };
  for (const Case& c : cases) {
    Scenario scenario;
    // Has to precede FullCluster, whose own rule for the resource definitions would otherwise
    // answer the first case at once.
    scenario.Hang(c.hanging, 60);
    FullCluster(scenario);
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = scenario.Run(c.words);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45)) << c.hanging;
    EXPECT_EQ(run.status, 1) << c.hanging;
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(scenario.HangingCallWokeUp()) << c.hanging;
    EXPECT_THAT(scenario.CallsAsMade().back(), testing::HasSubstr(" --request-timeout=")) << c.hanging;
  }

  // kubectl's spelling: whole seconds or a duration; 0 for no limit.
  Scenario scenario;
  FullCluster(scenario);
  const ProgramRun refused = scenario.Run({"apply", "--request-timeout=soon"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(
      refused.err,
      "Error: invalid argument \"soon\" for \"--request-timeout\" flag: Invalid timeout value. Timeout "
      "must be a single integer in seconds, or an integer followed by a corresponding time unit (e.g. 1s "
      "| 2m | 3h)\n");
  EXPECT_THAT(scenario.Calls(), IsEmpty());
  scenario.Run({"check-ready", "--request-timeout=0"});
  // No call was made before this run, so index 1 is its second call. Exact equality shows that a
  // limit of 0 leaves the option out altogether.
  EXPECT_EQ(scenario.CallsAsMade().at(1),
            "kubectl get deployment -n zorvan-system zorvan-controller-manager -o json --ignore-not-found");
}

// Whether a process has ended, within ten seconds: gone, or a zombie that
// no one has reaped yet.
bool Ends(pid_t pid) {
  // 1000 attempts with a pause of 10 ms each make up the ten seconds.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Reads the state from /proc because kill with signal 0 also succeeds on a zombie and could
    // not tell it from a running process.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The process name stands in parentheses and may itself contain spaces or a closing one, so
    // the last one marks its end. In "42 (sleep) Z 1" it is at index 9, and the state letter is
    // two further on, at 11.
    const size_t name_end = line.rfind(')');
    if (name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z') return true;
    ::usleep(10000);
  }
  return false;
}

// A CI time-out, a supervisor or a closed terminal stops zorvanctl: kubectl
// is stopped with it, and what kubectl started too (a credential plugin),
// and nothing more is started.
TEST(SignalTest, ASignalStopsTheRunningKubectlAndTheRun) {
  struct Case {
    std::vector<std::string> words;
    std::string hanging;  // the call that is running when the signal comes
  };
  // Each prefix picks the call to interrupt. "kubectl delete --ignore-not-found" fits only the
  // deletion of manifests, since a deletion by name has the resource kind right after delete.
  const Case cases[] = {
      {{"init"}, "kubectl wait"},
      {{"apply"}, "kubectl apply"},
      {{"delete", "--all"}, "kubectl delete --ignore-not-found"},
      {{"check-ready"}, "kubectl get deployment"},
  };
  for (const Case& c : cases) {
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
      const std::string shown = c.hanging + " " + std::to_string(signal_number);
      Scenario scenario;
      scenario.Hang(c.hanging, 30);
      FullCluster(scenario);
      pid_t child = 0;
      const ProgramRun run = scenario.Run(c.words, [&](pid_t zorvanctl) {
        // Waiting first makes sure the signal arrives while the call is running, not before it.
        // The callback runs inside Run, so child is set by the time Run returns.
        child = scenario.WaitForHangingCall();
        ::kill(zorvanctl, signal_number);
      });
      // Guards the kill below: process id 0 would address the test's own process group, and the
      // check would say nothing about kubectl.
      ASSERT_NE(child, 0) << shown;
      const pid_t grandchild = scenario.HangingCallsChild();
      // There is no /proc/0/stat, so Ends(0) would return true and the check below would pass
      // without a process to look at.
      ASSERT_NE(grandchild, 0) << shown;
      EXPECT_TRUE(Ends(grandchild)) << shown;
      EXPECT_FALSE(scenario.HangingCallWokeUp()) << shown;
      // RunProgram gives the same number whether zorvanctl dies of the signal or exits with that
      // status: 143 for SIGTERM, 130 for SIGINT.
      EXPECT_EQ(run.status, 128 + signal_number) << shown << run.err;
      // Signal 0 delivers nothing and only asks whether the process exists. Unlike Ends, this does
      // not accept a zombie: kubectl itself must also have been reaped.
      EXPECT_EQ(::kill(child, 0), -1) << shown;
      EXPECT_EQ(errno, ESRCH) << shown;
      const std::vector<std::string> calls = scenario.Calls();
      // rfind with position 0 tests for a prefix. A count of 1 means that the interrupted call was
      // not tried again.
      EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                              [&](const std::string& call) { return call.rfind(c.hanging, 0) == 0; }),
                1)
          << shown;
      EXPECT_THAT(calls.back(), testing::StartsWith(c.hanging)) << shown;
    }
  }
}

}  // namespace
}  // namespace zorvan::e2e

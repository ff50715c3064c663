// Runs init, apply, delete, check-ready and diagnostic end to end against
// stand-in kubectl and oc programs and checks the exact sequence of calls,
// what each call was sent, both output streams and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "scenario.h"
#include "small_bundle.h"

namespace zorvan::e2e {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Each test scripts what kubectl and oc answer by the beginning of the call, runs one zorvanctl
// command and compares the recorded calls, the streams sent to them, the output and the status.
// For one call the earliest matching answer that is not used up wins, so special or failing
// answers have to be registered before general ones. A call without an answer succeeds with no
// output. ForgetCalls clears the recorded calls and inputs but keeps the answers, which lets one
// scenario serve several runs.
class CommandsTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so answers, files and recorded calls do not
  // leak from one test into the next. The plain TESTs write the bundle into their own scenarios.
  void SetUp() override { WriteSmallBundle(scenario_); }

  // One answer without a use limit serves all the detectors, which each list the resource
  // definitions anew. Call it once per scenario: a later list would be hidden behind the first.
  void Crds(const std::string& list) { scenario_.Answer(kGetCrd, 0, list); }

  Scenario scenario_;
};

// ---- init ----

TEST_F(CommandsTest, InitClientDryRunSkipsPrerequisitesAndWaiting) {
  // The two remaining queries look for OpenShift and Istio. The one for cert-manager, which would
  // fail on this empty list, is not made in a client-side dry run.
  Crds("");  // not even cert-manager
  const ProgramRun run = scenario_.Run({"init", "--dry-run=client"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Progress goes to standard error, so that standard output stays free for what --print-yaml
  // writes.
  EXPECT_EQ(run.err, kParsing +
                         "\nInvoking \"kubectl apply\" with pre-init YAML config...\n\n"
                         "\nInvoking \"kubectl apply\" with final init YAML config...\n\n");
  // The final apply lacks --server-side here, unlike in a real run, because kubectl does not
  // accept that flag together with --dry-run=client.
  EXPECT_THAT(scenario_.Calls(),
              ElementsAre(kContext, kGetCrd, kGetCrd, "kubectl apply -v=0 --timeout=3m --dry-run=client -f -",
                          "kubectl apply -v=0 --timeout=3m --validate=false --dry-run=client -f -"));
  // Without Istio the peer authentication and the envoy filter stay out.
  EXPECT_THAT(scenario_.Inputs(),
              ElementsAre("kind: Namespace\nname: zorvan\n---\nkind: CustomResourceDefinition\n",
                          "---\nkind: CustomResourceDefinition\n---\nkind: Deployment\norlan: false\n"
                          "---\nkind: ConfigMap\n"));
}

TEST_F(CommandsTest, InitWithIstioOnOpenShiftWaitsForCertManager) {
  // Having cert-manager, Istio and OpenShift at once makes init take each optional step, so the
  // call list below shows their full order.
  Crds(kCertManagerCrds + kIstioCrds + kOpenShiftCrds);
  // Two deployments are listed to show that their names are joined into a single kubectl wait
  // instead of one wait for each.
  scenario_.Answer("kubectl get deployments -n cert-manager", 0,
                   R"({"items":[{"metadata":{"name":"cert-manager"}},{"metadata":{"name":"webhook"}}]})");
  // The last argument limits this answer to two uses. The first and second waits time out, and the
  // third falls through to the success registered on the next line.
  scenario_.Answer("kubectl wait", 1, "", "error: timed out waiting for the condition\n", 2);
  scenario_.Answer("kubectl wait", 0, "condition met\n");
  const ProgramRun run = scenario_.Run({"init"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string wait =
      "kubectl wait -n=cert-manager --for=condition=available --timeout=300s deployment/cert-manager "
      "deployment/webhook";
  // The order matters: the pre-init objects go first, the old envoy filter is removed before a new
  // one is sent, and the install job is removed only after cert-manager is available, just before
  // the final apply. The three definition queries are for cert-manager, OpenShift and Istio.
  EXPECT_THAT(
      scenario_.Calls(),
      ElementsAre(kContext, kGetCrd, kGetCrd, kGetCrd, "kubectl apply -v=0 --timeout=3m -f -",
                  "oc apply -f -",
                  "kubectl delete envoyfilters.networking.istio.io zorvan-envoyfilter --ignore-not-found -n "
                  "istio-system",
                  "kubectl get deployments -n cert-manager -o json", wait, wait, wait,
                  "kubectl delete Jobs zorvan-resources-install --ignore-not-found -n zorvan-system",
                  "kubectl apply --server-side --force-conflicts -v=0 --timeout=3m --validate=false -f -"));
  // The output of kubectl wait is passed through in place: two timeouts, then "condition met". The
  // scripted kubectl writes that last line to standard output, yet it appears on standard error
  // here, so standard output stays clear of it.
  EXPECT_EQ(
      run.err,
      kParsing +
          "\nInvoking \"kubectl apply\" with pre-init YAML config...\n\n"
          "\nOpenShift platform detected...\n\n"
          "\napplying scc for OpenShift...\n\n"
          "\ndeleting an existing envoyfilter before creating new one for supporting orlan upgrade...\n\n"
          "\nfinish cleaning up existing envoyfilter.\n\n"
          "\nWaiting for cert manager's pods to be running before proceeding (usually its webhook takes ~3 "
          "mins to come up completely)..."
          "\nPlease re-run *init* again if this times out....(Also, check the health of cert manager "
          "components before the re-run)...\n\n"
          "error: timed out waiting for the condition\nerror: timed out waiting for the condition\n"
          "condition met\n"
          "\nAll init jobs are complete, proceeding...\n\n"
          "\nInvoking \"kubectl apply\" with final init YAML config...\n\n");
  // With Istio nothing is left out, and templates see it installed.
  EXPECT_THAT(scenario_.Inputs(),
              ElementsAre("kind: Namespace\nname: zorvan\n---\nkind: PeerAuthentication\n"
                          "---\nkind: CustomResourceDefinition\n",
                          "kind: SecurityContextConstraints\n",
                          "---\nkind: CustomResourceDefinition\n---\nkind: Deployment\norlan: true\n"
                          "---\nkind: ConfigMap\n---\nkind: EnvoyFilter\n"));
}

TEST_F(CommandsTest, InitGivesUpAfterFiveWaitsAndCanBeRunAgain) {
  Crds(kCertManagerCrds);
  scenario_.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
  // Five failures are exactly what one run uses up. The second run in this test therefore finds no
  // failing answer left and sees the wait succeed, without any change to the scenario.
  scenario_.Answer("kubectl wait", 1, "", "", 5);
  ProgramRun run = scenario_.Run({"init", "--v=3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              testing::EndsWith("\nError: error waiting for init: error applying k8s config via kubectl: "
                                "exit status 1\n"));
  // With --v=3 each apply carries -v=3, but the wait call takes no verbosity.
  std::vector<std::string> calls = scenario_.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(),
                       "kubectl wait -n=cert-manager --for=condition=available --timeout=300s deployment/cm"),
            5);
  // The wait being the last call shows that neither the job deletion nor the final apply happened
  // after giving up.
  EXPECT_EQ(calls.back(),
            "kubectl wait -n=cert-manager --for=condition=available --timeout=300s deployment/cm");
  // Index 4 follows the context query and three definition queries, so it is the pre-init apply.
  EXPECT_EQ(calls[4], "kubectl apply -v=3 --timeout=3m -f -");

  // The cluster is now ready: a second run repeats every stage and finishes.
  scenario_.ForgetCalls();
  // The answers are still registered after ForgetCalls; only the recorded calls start again from
  // zero, so the index 4 below counts within this run.
  run = scenario_.Run({"init", "--v=3"});
  EXPECT_EQ(run.status, 0) << run.err;
  calls = scenario_.Calls();
  EXPECT_EQ(calls[4], "kubectl apply -v=3 --timeout=3m -f -");
  EXPECT_EQ(calls.back(),
            "kubectl apply --server-side --force-conflicts -v=3 --timeout=3m --validate=false -f -");
}

// "server" is not a client-side dry run: kubectl really waits, but the
// deletions of the envoy filter and the install job are server-side dry runs
// like the applies, and the operators' server-side apply is previewed as one.
TEST_F(CommandsTest, InitServerDryRunDeletesNothingButWaits) {
  Crds(kCertManagerCrds + kIstioCrds);
  scenario_.Answer("kubectl get deployments -n cert-manager", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
  const ProgramRun run = scenario_.Run({"init", "--dry-run=server"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Both deletions and both applies end with --dry-run=server, while the wait has no such option.
  // There is no oc call, because the definitions do not contain those of OpenShift.
  EXPECT_THAT(
      scenario_.Calls(),
      ElementsAre(kContext, kGetCrd, kGetCrd, kGetCrd,
                  "kubectl apply -v=0 --timeout=3m --dry-run=server -f -",
                  "kubectl delete envoyfilters.networking.istio.io zorvan-envoyfilter --ignore-not-found -n "
                  "istio-system --dry-run=server",
                  "kubectl get deployments -n cert-manager -o json",
                  "kubectl wait -n=cert-manager --for=condition=available --timeout=300s deployment/cm",
                  "kubectl delete Jobs zorvan-resources-install --ignore-not-found -n zorvan-system "
                  "--dry-run=server",
                  "kubectl apply --server-side --force-conflicts -v=0 --timeout=3m --validate=false "
                  "--dry-run=server -f -"));
  EXPECT_THAT(run.err, HasSubstr("\nAll init jobs are complete, proceeding...\n\n"));
}

TEST_F(CommandsTest, InitWithoutCertManagerSendsNothing) {
  // The operators' own definitions do not count as cert-manager. Unlike a client-side dry run, a
  // server-side one insists on cert-manager being there.
  Crds(kOperatorCrds);
  const ProgramRun run = scenario_.Run({"init", "--dry-run=server"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing + "Error: please install cert manager in cert-manager namespace\n");
  // The first detector ends the run, so OpenShift and Istio are not even looked for.
  EXPECT_THAT(scenario_.Calls(), ElementsAre(kContext, kGetCrd));
}

// Each step that can fail ends init with its own context, and nothing after
// that step reaches the cluster.
TEST(InitFailuresTest, EachStepNamesItsFailureAndStopsTheRun) {
  struct Case {
    std::string failingCall;  // the call that fails, and the last one made
    // This is the end of standard error. The progress lines before it grow with each step reached,
    // so they are not compared.
    std::string error;
  };
  // The cases follow init's own order. "kubectl apply -v=0" picks out the pre-init apply alone,
  // since the final one starts with "kubectl apply --server-side".
  const Case cases[] = {
      {"kubectl apply -v=0",
       "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"},
      {"oc apply", "Error: unable to exec oc: error applying k8s config via oc: exit status 1\n"},
      {"kubectl delete envoyfilter",
       "Error: unable to delete envoyfilter istio-system.zorvan-envoyfilter: exit status 1\n"},
      {"kubectl get deployments",
       "Error: unable to determine deployment names from k8s: error executing 'kubectl get deployment' "
       "command: exit status 1\n"},
      {"kubectl delete Jobs",
       "Error: \nError while cleaning up zorvan-resources-install job:\n exit status 1\n"},
      {"kubectl apply --server-side",
       "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"},
  };
  // All the optional parts are installed; without Istio or OpenShift the envoy filter and oc steps
  // would be skipped and their failures could not occur.
  const std::string crds = kCertManagerCrds + kIstioCrds + kOpenShiftCrds;
  for (const auto& c : cases) {
    Scenario scenario;
    WriteSmallBundle(scenario);
    // Registered before the general answers, so that it wins when both match, as in the "kubectl
    // get deployments" case.
    scenario.Answer(c.failingCall, 1);
    scenario.Answer(kGetCrd, 0, crds);
    scenario.Answer("kubectl get deployments", 0, R"({"items":[{"metadata":{"name":"cm"}}]})");
    const ProgramRun run = scenario.Run({"init"});
    EXPECT_EQ(run.status, 1) << c.failingCall;
    EXPECT_THAT(run.err, testing::EndsWith(c.error)) << c.failingCall;
    const std::vector<std::string> calls = scenario.Calls();
    // ASSERT guards the next line, because back() on an empty vector is undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_THAT(calls.back(), testing::StartsWith(c.failingCall));
  }
}

TEST(InitFailuresTest, DetectorFailuresAreReturnedInStepOrder) {
  struct Case {
    int crdAnswers;  // how many "kubectl get crd" calls succeed first
    std::string error;
  };
  // The number of successes selects the detector that fails: with 1, the cert-manager query
  // succeeds and the second one, for OpenShift, gets "unreachable".
  const Case cases[] = {
      {0, "Error: checking for cert-manager (kubectl get crd): unreachable\n"},
      {1, "Error: checking for OpenShift (kubectl get crd): unreachable\n"},
      {2, "Error: error checking if Orlan installed, checking for Istio (kubectl get crd): unreachable\n"},
  };
  for (const auto& c : cases) {
    Scenario scenario;
    WriteSmallBundle(scenario);
    // A count of zero registers no success at all, so that the very first query meets the failure
    // below.
    if (c.crdAnswers > 0) scenario.Answer(kGetCrd, 0, kCertManagerCrds, "", c.crdAnswers);
    scenario.Answer(kGetCrd, 1, "", "unreachable");
    const ProgramRun run = scenario.Run({"init"});
    EXPECT_EQ(run.status, 1);
    // What kubectl wrote to standard error becomes the reason in the message. When it writes
    // nothing, "exit status 1" takes that place, as the failing definition query in the delete
    // tests shows.
    EXPECT_EQ(run.err, kParsing + c.error) << c.crdAnswers;
    EXPECT_EQ(scenario.Calls().back(), kGetCrd);
  }
}

// ---- apply ----

TEST_F(CommandsTest, ApplyChecksOperatorsBeforeReadingAnything) {
  // cert-manager is there but the operators are not, so the first look passes and the second ends
  // the command.
  Crds(kCertManagerCrds);
  const ProgramRun run = scenario_.Run({"apply", "--dry-run=client"});
  EXPECT_EQ(run.status, 1);
  // The parsing message is absent, which shows that the overrides were not read yet. A client-side
  // dry run does not skip this check, although init skips its cert-manager check in that mode.
  EXPECT_EQ(run.err, "Error: please run `zorvanctl init` to install zorvan operators\n");
  EXPECT_THAT(scenario_.Calls(), ElementsAre(kGetCrd, kGetCrd));
}

TEST_F(CommandsTest, ApplyOneEnvironmentAsClientDryRun) {
  Crds(kCertManagerCrds + kOperatorCrds + kIstioCrds);
  // The single quotes belong to the output, because the jsonpath argument carries them. They have
  // to be removed before the phase is compared.
  scenario_.Answer("kubectl get ns", 0, "'Active'");
  const ProgramRun run = scenario_.Run({"apply", "--env", "test", "--dry-run=client", "--print-yaml"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each rendered template is preceded by a separator line, even the first. The same stream goes
  // to kubectl, and --print-yaml writes it with one more newline at the end.
  const std::string stream = "\n---\nkind: ZorvanEnvironment\nname: test\n";
  EXPECT_EQ(run.out, stream + "\n");
  EXPECT_EQ(run.err, kParsing + "\nInvoking \"kubectl apply\" with YAML config...\n\n");
  // No platform validation and no Istio clean-up in a client-side dry run.
  EXPECT_THAT(scenario_.Calls(),
              ElementsAre(kGetCrd, kGetCrd, kContext, "kubectl get ns zorvan -o jsonpath='{.status.phase}'",
                          "kubectl apply -v=0 --timeout=3m --dry-run=client -f -"));
  EXPECT_THAT(scenario_.Inputs(), ElementsAre(stream));
}

TEST_F(CommandsTest, ApplyServerDryRunDryRunsTheIstioCleanUpAndWritesRestoreSwitch) {
  Crds(kCertManagerCrds + kOperatorCrds + kIstioCrds);
  // Two gateways have an owner of the same kind but with different API versions. Only "old", owned
  // by a v1alpha1 object, may be deleted; "new" belongs to a v1 object and has to stay.
  scenario_.Answer(
      "kubectl get gateway", 0,
      R"({"items":[)"
      R"({"metadata":{"name":"old","ownerReferences":[{"apiVersion":"zorvan.io/v1alpha1","kind":"ZorvanDeployment"}]}},)"
      R"({"metadata":{"name":"new","ownerReferences":[{"apiVersion":"zorvan.io/v1","kind":"ZorvanDeployment"}]}}]})");
  // An empty list leads to no deletion call, so the virtual services query is followed directly by
  // the apply.
  scenario_.Answer("kubectl get virtualservice", 0, R"({"items":[]})");
  const ProgramRun run = scenario_.Run({"apply", "--datastore", "--dry-run=server"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kParsing +
                         "cleansing older ZD's (v1alpha1) istio resources...\n"
                         "\nInvoking \"kubectl apply\" with YAML config...\n\n");
  // The third definition query is the one for Istio, made only because the clean-up runs. The
  // namespace query has no answer here, and an empty phase lets the run go on.
  EXPECT_THAT(scenario_.Calls(),
              ElementsAre(kGetCrd, kGetCrd, kContext, "kubectl get ns zorvan -o jsonpath='{.status.phase}'",
                          kGetCrd, "kubectl get gateways.networking.istio.io -n zorvan -o json",
                          "kubectl delete gateways.networking.istio.io old --ignore-not-found "
                          "-n zorvan --dry-run=server",
                          "kubectl get virtualservices.networking.istio.io -n zorvan -o json",
                          "kubectl apply -v=0 --timeout=3m --dry-run=server -f -"));
  // The overrides file asks for a restore; without --restore templates see false.
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("kind: ZorvanDatastore\nrestore: false\n"));
}

// kubectl failing half way through the stream (a lost connection, a webhook
// not yet up) ends the command; running it again sends the same stream.
TEST_F(CommandsTest, ApplyCutOffByKubectlIsRepeatedByRunningItAgain) {
  Crds(kCertManagerCrds + kOperatorCrds);
  // The failure is used once. The partial success on standard output imitates a stream of which
  // kubectl had already created one object.
  scenario_.Answer("kubectl apply", 1, "zorvanorganization.zorvan.io/my-org-1a2b created\n",
                   "error: unexpected EOF\n", 1);
  ProgramRun run = scenario_.Run({"apply", "--org"});
  EXPECT_EQ(run.status, 1);
  // The start, a middle part and the end are matched separately, because kubectl's own output lies
  // between them.
  EXPECT_THAT(run.err,
              testing::StartsWith(kParsing + "\nInvoking \"kubectl apply\" with YAML config...\n\n"));
  EXPECT_THAT(run.err, HasSubstr("error: unexpected EOF\n"));
  EXPECT_THAT(run.err,
              testing::EndsWith(
                  "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"));
  // Copied now, because ForgetCalls below also drops the recorded inputs.
  const std::vector<std::string> firstInputs = scenario_.Inputs();
  // The first element is used further down, so the size has to be certain here.
  ASSERT_EQ(firstInputs.size(), 1u);

  scenario_.ForgetCalls();
  run = scenario_.Run({"apply", "--org"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(scenario_.Inputs(), ElementsAre(firstInputs[0]));
}

TEST_F(CommandsTest, ApplyRestoreAndSettingsSelection) {
  Crds(kCertManagerCrds + kOperatorCrds);
  // Together with the run without --restore above, this shows that the flag alone decides what the
  // template sees on apply.
  ProgramRun run = scenario_.Run({"apply", "--datastore", "--restore"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("kind: ZorvanDatastore\nrestore: true\n"));

  // --settings wins over the selection flags.
  scenario_.ForgetCalls();
  // Were both selections added together, the datastore would be in the stream too; only the route
  // is expected.
  run = scenario_.Run({"apply", "--settings", "virtualhosts", "--datastore"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("kind: ZorvanRoute\nname: default\n"));
}

TEST_F(CommandsTest, ApplyStopsBeforeSendingWhenSomethingFails) {
  Crds(kCertManagerCrds + kOperatorCrds);
  struct Case {
    std::vector<std::string> words;
    std::string error;
  };
  // Limited to one use, so only the first case meets the terminating namespace. The later cases
  // get an empty phase and fail for their own reasons, which makes the order of the cases matter.
  scenario_.Answer("kubectl get ns", 0, "'Terminating'", "", 1);
  const Case cases[] = {
      {{"apply"}, "Error: namespace not ready: namespace status is Terminating\n"},
      {{"apply", "--env=prod"}, "Error: prod env is not part of the setup\n"},
      {{"apply", "-f", "missing.yaml"},
       "Error: unable to load configuration: stat missing.yaml: no such file or directory\n"},
  };
  for (const auto& c : cases) {
    scenario_.ForgetCalls();
    const ProgramRun run = scenario_.Run(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::EndsWith(c.error));
    // The prefix "kubectl" alone would be too broad, so the calls are searched for the verb:
    // reading the cluster is allowed before the failure, but applying is not.
    for (const auto& call : scenario_.Calls()) EXPECT_THAT(call, testing::Not(HasSubstr("apply"))) << c.error;
  }

  // With no selection flags apply renders the redis template as well, so one bad template is
  // enough to stop the whole command.
  scenario_.WriteFile("templates/zorvan-redis.yaml", "{{nosuchfunction}}");
  scenario_.ForgetCalls();
  const ProgramRun run = scenario_.Run({"apply"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("Error: unable to build k8s yaml config: unable to render template "
                                 "templates/zorvan-redis.yaml: template: zorvan-redis.yaml:1: function "
                                 "\"nosuchfunction\" not defined\n"));
  // All templates are rendered before kubectl apply starts. A late template error therefore cannot
  // leave the cluster with half of the components.
  EXPECT_THAT(scenario_.Inputs(), IsEmpty());
}

TEST_F(CommandsTest, PlatformValidationFailureSendsNothing) {
  Crds(kCertManagerCrds + kOperatorCrds);
  // This replaces the overrides of the small bundle with settings that make the validation read a
  // key file which does not exist.
  scenario_.WriteFile("overrides.yaml",
                      "org: my-org\ncumora:\n  workloadIdentityEnabled: \"yes\"\nvalidateOrg: false\n"
                      "watcher:\n  serviceAccountPath: no-such-key.json\n");
  const ProgramRun run = scenario_.Run({"apply"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing +
                         "validating Cumora and Zorvan org settings with strict set to false\n"
                         "Error: could not read file \"no-such-key.json\": open no-such-key.json: no such "
                         "file or directory\n");
  // The namespace query is not among the calls, so the platform validation comes before it and
  // after the overrides are parsed.
  EXPECT_THAT(scenario_.Calls(), ElementsAre(kGetCrd, kGetCrd, kContext));
}

TEST(ApplyFailuresTest, OldIstioResourceCleanUpNamesWhatFailed) {
  // One object with an old owner serves as the answer for gateways and for virtual services alike,
  // so both lists give the clean-up something to delete.
  const std::string owned =
      R"({"items":[{"metadata":{"name":"old","ownerReferences":[{"apiVersion":"zorvan.io/v1alpha1",)"
      R"("kind":"ZorvanDeployment"}]}}]})";
  struct Case {
    std::string failingCall;
    std::string error;
  };
  // The cases follow the clean-up's order: list gateways, delete them, list virtual services,
  // delete them. Each later case needs the earlier steps to succeed.
  const Case cases[] = {
      {"kubectl get gateway",
       "Error: unable to retrieve gateways in zorvan namespace: error executing 'kubectl get "
       "gateways.networking.istio.io' command: exit status 1\n"},
      {"kubectl delete gateway", "Error: unable to delete gateway zorvan.old: exit status 1\n"},
      {"kubectl get virtualservice",
       "Error: unable to retrieve virtualservice in zorvan namespace: error executing 'kubectl get "
       "virtualservices.networking.istio.io' command: exit status 1\n"},
      {"kubectl delete virtualservice", "Error: unable to delete virtualservice zorvan.old: exit status 1\n"},
  };
  const std::string crds = kCertManagerCrds + kOperatorCrds + kIstioCrds;
  for (const auto& c : cases) {
    Scenario scenario;
    WriteSmallBundle(scenario);
    // As the first registered answer, it also beats the "owned" lists below that begin with the
    // same words.
    scenario.Answer(c.failingCall, 1);
    scenario.Answer(kGetCrd, 0, crds);
    scenario.Answer("kubectl get gateway", 0, owned);
    scenario.Answer("kubectl get virtualservice", 0, owned);
    // A server-side dry run cleans up too (as a dry run).
    const ProgramRun run = scenario.Run({"apply", "--dry-run=server"});
    EXPECT_EQ(run.status, 1) << c.failingCall;
    // The whole of standard error is compared. The apply message is not in it, so the clean-up has
    // to succeed before apply is announced.
    EXPECT_EQ(run.err, kParsing + "cleansing older ZD's (v1alpha1) istio resources...\n" + c.error);
    EXPECT_THAT(scenario.Calls().back(), testing::StartsWith(c.failingCall));
    EXPECT_THAT(scenario.Inputs(), IsEmpty());
  }
}

// ---- diff ----

const std::string kDiffCall = "kubectl diff -v=0 -f -";
// A unified diff in the form kubectl prints. It is only passed through, so the tests need the
// bytes to survive and do not depend on the object it describes.
const std::string kChangedReplicas =
    "diff -u -N LIVE/zorvan.io.v1.ZorvanEnvironment.zorvan.test "
    "MERGED/zorvan.io.v1.ZorvanEnvironment.zorvan.test\n"
    "--- LIVE/zorvan.io.v1.ZorvanEnvironment.zorvan.test\n"
    "+++ MERGED/zorvan.io.v1.ZorvanEnvironment.zorvan.test\n"
    "@@ -1,2 +1,2 @@\n"
    "-replicas: 1\n"
    "+replicas: 2\n";

// diff reads what apply reads, then sends the stream to kubectl diff alone:
// no old Istio resources are looked for or removed, nothing is applied.
TEST_F(CommandsTest, DiffOnlyReadsAndSendsApplysStreamToKubectlDiff) {
  // Istio is present on purpose: apply would clean up old resources in this situation, so the
  // short call list below proves that diff does not.
  Crds(kCertManagerCrds + kOperatorCrds + kIstioCrds);
  const ProgramRun run = scenario_.Run({"diff", "--env", "test"});
  // kubectl diff has no scripted answer and thus succeeds silently, which stands for a cluster
  // where nothing would change.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, kParsing + "\nInvoking \"kubectl diff\" with YAML config...\n\n");
  EXPECT_THAT(scenario_.Calls(),
              ElementsAre(kGetCrd, kGetCrd, kContext, "kubectl get ns zorvan -o jsonpath='{.status.phase}'",
                          kDiffCall));
  // Saved before ForgetCalls, to be compared with what apply sends.
  const std::vector<std::string> diffed = scenario_.Inputs();

  scenario_.ForgetCalls();
  // This apply is not a dry run and Istio is installed, so it does look for old resources. Empty
  // lists let it go through without deletions.
  scenario_.Answer("kubectl get gateway", 0, R"({"items":[]})");
  scenario_.Answer("kubectl get virtualservice", 0, R"({"items":[]})");
  const ProgramRun applied = scenario_.Run({"apply", "--env", "test"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  // Equality of the two streams is the point of the command: a preview that rendered anything else
  // would mislead the user.
  EXPECT_EQ(scenario_.Inputs(), diffed);
}

TEST_F(CommandsTest, DiffPrintsTheStreamAsApplyDoes) {
  Crds(kCertManagerCrds + kOperatorCrds);
  const ProgramRun applied = scenario_.Run({"apply", "--datastore", "--print-yaml", "--v=2"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  scenario_.ForgetCalls();
  const ProgramRun diffed = scenario_.Run({"diff", "--datastore", "--print-yaml", "--v=2"});
  EXPECT_EQ(diffed.status, 0) << diffed.err;
  // With --v=2 given to both, standard output still has to be equal, so neither command may mix
  // other text into the printed YAML.
  EXPECT_EQ(diffed.out, applied.out);
  EXPECT_EQ(scenario_.Calls().back(), "kubectl diff -v=2 -f -");
}

TEST_F(CommandsTest, DiffExitsAsKubectlDiff) {
  Crds(kCertManagerCrds + kOperatorCrds);
  struct Case {
    // The first status is what the scripted kubectl returns; the second one, below, is what
    // zorvanctl is expected to return. They are equal in these cases, but only from 2 upwards is
    // an error line added.
    int kubectlStatus;
    std::string kubectlOut, kubectlErr;
    int status;
    std::string out, errTail;
  };
  // Status 1 means differences were found, so the diff is passed on without an error line. With 3,
  // the partial output is still printed before the error, and the status is kept instead of being
  // turned into 1 or 2.
  const Case cases[] = {
      {1, kChangedReplicas, "", 1, kChangedReplicas, "\nInvoking \"kubectl diff\" with YAML config...\n\n"},
      {2, "", "error: unable to recognize \"STDIN\": connection refused\n", 2, "",
       "error: unable to recognize \"STDIN\": connection refused\n"
       "Error: unable to exec kubectl: error comparing k8s config via kubectl: exit status 2\n"},
      {3, "partial\n", "", 3, "partial\n",
       "Error: unable to exec kubectl: error comparing k8s config via kubectl: exit status 3\n"},
  };
  for (const auto& c : cases) {
    // A new scenario is needed for each case, because an earlier "kubectl diff" answer has no use
    // limit and would win over the next one.
    Scenario scenario;
    WriteSmallBundle(scenario);
    scenario.Answer(kGetCrd, 0, kCertManagerCrds + kOperatorCrds);
    scenario.Answer("kubectl diff", c.kubectlStatus, c.kubectlOut, c.kubectlErr);
    const ProgramRun run = scenario.Run({"diff"});
    EXPECT_EQ(run.status, c.status) << c.kubectlStatus;
    EXPECT_EQ(run.out, c.out) << c.kubectlStatus;
    EXPECT_THAT(run.err, testing::EndsWith(c.errTail)) << c.kubectlStatus;
    // Finding differences is a normal outcome, so the word "Error:" must not appear, whatever else
    // is printed.
    if (c.status == 1) {
      EXPECT_THAT(run.err, testing::Not(HasSubstr("Error:")));
    }
  }
}

// Status 1 is taken by "something would change", so diff's own failures must use 2. Other commands
// end with 1 for the same mistakes, for example apply with a file that does not exist.
TEST_F(CommandsTest, DiffFailsWithStatusTwoOnItsOwnFailures) {
  Crds(kCertManagerCrds + kOperatorCrds);
  struct Case {
    std::vector<std::string> words;
    std::string errTail;
  };
  // The cases fail at different stages: reading the file, choosing the environment, and parsing
  // the words. The last two show that even wrong flags and extra words get status 2 on this
  // command.
  const Case cases[] = {
      {{"diff", "-f", "missing.yaml"},
       "Error: unable to load configuration: stat missing.yaml: no such file or directory\n"},
      {{"diff", "--env=prod"}, "Error: prod env is not part of the setup\n"},
      {{"diff", "--restore"}, "Error: unknown flag: --restore\n"},
      {{"diff", "extra"}, "Error: unknown command \"extra\" for \"zorvanctl diff\"\n"},
  };
  for (const auto& c : cases) {
    scenario_.ForgetCalls();
    const ProgramRun run = scenario_.Run(c.words);
    EXPECT_EQ(run.status, 2) << c.errTail;
    EXPECT_THAT(run.err, testing::EndsWith(c.errTail));
    // The failure has to come before the stream is sent, so no recorded call may contain the verb.
    for (const auto& call : scenario_.Calls()) EXPECT_THAT(call, testing::Not(HasSubstr("diff")));
  }
  // Without the operators there is nothing to compare with.
  Scenario bare;
  // The fixture's scenario already answers with the operators' definitions and that answer cannot
  // be taken back, so this check needs a scenario of its own.
  WriteSmallBundle(bare);
  bare.Answer(kGetCrd, 0, kCertManagerCrds);
  const ProgramRun run = bare.Run({"diff"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "Error: please run `zorvanctl init` to install zorvan operators\n");
}

// ---- delete ----

TEST_F(CommandsTest, DeleteAllOnOpenShiftDeletesEverySetInOrder) {
  // Istio is left out here, so the init templates that depend on it do not appear in the inputs
  // below.
  Crds(kCertManagerCrds + kOpenShiftCrds);
  const ProgramRun run = scenario_.Run({"delete", "--all", "--dry-run=client", "--v=4"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string del = "kubectl delete --ignore-not-found -v=4 --timeout=3m --dry-run=client -f -";
  // The five kubectl deletions take, in turn, the components, the diagnostic collector, the final
  // init set, the remaining definitions and the namespace. The definition query before the third
  // asks for Istio, and the one before oc asks for OpenShift. No jobs are listed, since
  // --datastore was not given.
  EXPECT_THAT(scenario_.Calls(), ElementsAre(kContext, del, del, kGetCrd, del, del, del, kGetCrd,
                                             "oc delete --dry-run=client -f -"));
  // --v=4 turns the debug lines on: one per rendered template, in order.
  // The components are rendered before anything is deleted.
  EXPECT_THAT(run.err, testing::ContainsRegex("^" + kParsing +
                                              "DEBUG render_pipeline.cc:[0-9]+  - Processing template file: "
                                              "templates/zorvan-datastore.yaml\n"));
  // The source line number in a debug line is matched by [0-9]+, so moving code in that file does
  // not break the test.
  EXPECT_THAT(run.err, testing::ContainsRegex("\nOpenShift platform detected...\n\n"
                                              "DEBUG render_pipeline.cc:[0-9]+  - Processing template file: "
                                              "plugins/open-shift/scc.yaml\n"));
  EXPECT_THAT(run.err, testing::EndsWith("scc.yaml\n\ndeleting scc for OpenShift...\n\n"));
  const std::vector<std::string> inputs = scenario_.Inputs();
  // The indexes below need all six entries: five streams to kubectl and one to oc.
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_THAT(inputs[0], HasSubstr("kind: ZorvanOrganization"));            // all components
  EXPECT_EQ(inputs[1], "kind: DaemonSet\nnamespace: zorvan-diagnostic\n");  // the diagnostic collector
  EXPECT_EQ(inputs[2],
            "---\nkind: CustomResourceDefinition\n---\nkind: Deployment\norlan: false\n"
            "---\nkind: ConfigMap\n");
  EXPECT_EQ(inputs[3], "---\nkind: CustomResourceDefinition\n");
  // The namespace goes after the objects installed with it, the reverse of init, which creates it
  // first.
  EXPECT_EQ(inputs[4], "kind: Namespace\nname: zorvan\n");
  EXPECT_EQ(inputs[5], "kind: SecurityContextConstraints\n");
}

TEST_F(CommandsTest, DeleteDatastoreDryRunDeletesNoJob) {
  // Only "backup" has an owner of kind ZorvanOrganization. The job "other" has no owner at all, so
  // it is not touched and does not appear in the deletion call.
  scenario_.Answer(
      "kubectl get Jobs -n zorvan", 0,
      R"({"items":[{"metadata":{"name":"backup","ownerReferences":[{"kind":"ZorvanOrganization"}]}},)"
      R"({"metadata":{"name":"other"}}]})");
  const ProgramRun run = scenario_.Run({"delete", "--datastore", "--dry-run=client"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err,
      kParsing + "Deleting cassandra related jobs\n\nInvoking \"kubectl delete\" with YAML config...\n\n");
  // The job is named in a deletion call, but that call carries --dry-run=client, so kubectl
  // removes nothing. The jobs go before the datastore itself.
  EXPECT_THAT(scenario_.Calls(),
              ElementsAre(kContext, "kubectl get Jobs -n zorvan -o json",
                          "kubectl delete Jobs backup --ignore-not-found -n zorvan --dry-run=client",
                          "kubectl delete --ignore-not-found -v=0 --timeout=3m --dry-run=client -f -"));
  // Delete has no --restore flag, so the template sees the value from the overrides file, true.
  // Apply without that flag sends false for the same file.
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("kind: ZorvanDatastore\nrestore: true\n"));
}

TEST(DeleteFailuresTest, EachStepNamesItsFailureAndStopsTheRun) {
  // One owned job is enough for the --datastore cases to reach the deletion step.
  const std::string jobs =
      R"({"items":[{"metadata":{"name":"backup","ownerReferences":[{"kind":"ZorvanOrganization"}]}}]})";
  struct Case {
    std::vector<std::string> words;
    std::string failingCall;
    std::string error;
  };
  // "kubectl delete --ignore-not-found" matches the deletion of rendered streams but not that of
  // jobs, which starts with "kubectl delete Jobs". The definition query that fails first under
  // --all is the one for Istio, as the error text shows.
  const Case cases[] = {
      {{"delete", "--datastore"},
       "kubectl get Jobs",
       "Error: unable to delete jobs: \nError while listing jobs in zorvan namespace:\n error executing "
       "'kubectl get Jobs' command: exit status 1\n"},
      {{"delete", "--datastore"},
       "kubectl delete Jobs backup",
       "Error: unable to delete jobs: \nError while cleaning up backup job:\n exit status 1\n"},
      {{"delete", "--all"},
       "kubectl delete --ignore-not-found",
       "Error: unable to exec kubectl: error applying k8s config via kubectl: exit status 1\n"},
      {{"delete", "--all"},
       "kubectl get crd",
       "Error: error checking if Orlan installed, checking for Istio (kubectl get crd): exit status 1\n"},
      {{"delete", "--all"},
       "oc delete",
       "Error: unable to exec oc: error applying k8s config via oc: exit status 1\n"},
  };
  for (const auto& c : cases) {
    Scenario scenario;
    WriteSmallBundle(scenario);
    scenario.Answer(c.failingCall, 1);
    // OpenShift has to be detected, or the run would end successfully before the oc step. In the
    // case where the definition query itself fails, the answer above it wins.
    scenario.Answer(kGetCrd, 0, kOpenShiftCrds);
    scenario.Answer("kubectl get Jobs", 0, jobs);
    const ProgramRun run = scenario.Run(c.words);
    EXPECT_EQ(run.status, 1) << c.failingCall;
    EXPECT_THAT(run.err, testing::EndsWith(c.error)) << c.failingCall;
    EXPECT_THAT(scenario.Calls().back(), testing::StartsWith(c.failingCall));
  }
}

TEST(DeleteFailuresTest, UnknownEnvironmentFailsBeforeAnyJobGoes) {
  Scenario scenario;
  WriteSmallBundle(scenario);
  // A matching job is offered so that a deletion would show up in the calls if it were attempted.
  scenario.Answer(
      "kubectl get Jobs", 0,
      R"({"items":[{"metadata":{"name":"backup","ownerReferences":[{"kind":"ZorvanOrganization"}]}}]})");
  const ProgramRun run = scenario.Run({"delete", "--datastore", "--env", "prod"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing + "Error: prod env is not part of the setup\n");
  // Only the context was asked for: the environment is checked before jobs are listed, so a
  // mistyped name cannot cost the user any jobs.
  EXPECT_THAT(scenario.Calls(), ElementsAre(kContext));
}

// ---- check-ready ----

TEST_F(CommandsTest, CheckReadyStopsAtTheFirstComponentNotRunning) {
  // A deployment counts as ready by its Available condition, whereas the Zorvan resources are
  // judged by status.state.
  scenario_.Answer("kubectl get deployment", 0,
                   R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})");
  scenario_.Answer("kubectl get zorvandatastore", 0, R"({"status":{"state":"creating"}})");
  const ProgramRun run = scenario_.Run({"check-ready", "--v=5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kParsing + "Error: ready check failed: zorvandatastore default is not running\n");
  // After the datastore is found in state "creating", the remaining components are not queried.
  // The context query and two checks are all that is left of the full eight calls.
  EXPECT_THAT(
      scenario_.Calls(),
      ElementsAre(
          kContext,
          "kubectl get deployment -n zorvan-system zorvan-controller-manager -o json --ignore-not-found",
          "kubectl get zorvandatastore -n zorvan default -o json --ignore-not-found"));
}

TEST_F(CommandsTest, CheckReadyAllRunning) {
  scenario_.Answer("kubectl get", 0, R"({"status":{"state":"Running"}})");
  const ProgramRun run = scenario_.Run({"check-ready"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, kParsing + "All containers are ready.\n");
  const std::vector<std::string> calls = scenario_.Calls();
  // Eight calls are one context query and seven components. The exact size is needed for the
  // indexes below.
  ASSERT_EQ(calls.size(), 8u);
  // The names end in a suffix computed from the organization and environment, so only the part
  // before it is compared.
  EXPECT_THAT(calls[5], testing::StartsWith("kubectl get zorvanorganization -n zorvan my-org-"));
  EXPECT_THAT(calls[6], testing::StartsWith("kubectl get zorvanenvironment -n zorvan my-org-dev-"));
  EXPECT_THAT(calls[7], testing::StartsWith("kubectl get zorvanenvironment -n zorvan my-org-test-"));
}

TEST_F(CommandsTest, CheckReadyJunitReport) {
  // The space at the end of the prefix matters: without it, the answer would also match the query
  // for the zorvan-system namespace.
  scenario_.Answer("kubectl get pods -n zorvan ", 0,
                   R"({"items":[{"metadata":{"name":"rt","namespace":"zorvan"},"status":{"conditions":[)"
                   R"({"type":"ContainersReady","status":"False","reason":"ContainersNotReady"}]}}]})");
  scenario_.Answer("kubectl get pods", 0, R"({"items":[]})");
  const ProgramRun run = scenario_.Run({"check-ready", "--format", "junit"});
  // The status is 0 although the report counts two failures: in this format the verdict is in the
  // document, not in the exit status.
  EXPECT_EQ(run.status, 0) << run.err;
  // A namespace without pods counts as one failed test case with an empty name and the message
  // NoPods. Together with the pod "rt" this makes tests="2" and failures="2".
  EXPECT_EQ(
      run.err,
      kParsing +
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite tests=\"2\" "
          "failures=\"2\" name=\"velm-internal/zorvan-mivra-setup\"><testcase "
          "classname=\"zorvan-system\" name=\"\" status=\"False\"><error message=\"NoPods\"/></testcase>"
          "<testcase classname=\"zorvan\" "
          "name=\"rt\" status=\"False\"><error message=\"ContainersNotReady\"/></testcase>"
          "</testsuite></testsuites>");
}

// check-ready -o json on a cluster where everything runs, one where the
// operators run but not all components are there, and one where nothing is
// installed (the operators' resource types are unknown): one document on
// standard output, parsed as JSON; the verdict is the status.
TEST(CheckReadyJsonTest, DescribesEveryComponentOnStandardOutput) {
  const std::string available = R"({"status":{"conditions":[{"type":"Available","status":"True"}]}})";
  const std::string running = R"({"status":{"state":"Running"}})";
  struct Case {
    const char* name;
    // The order is significant: the bare "kubectl get" matches every query, so it has to be the
    // last entry of each case.
    std::vector<std::pair<std::string, std::pair<int, std::string>>> answers;  // prefix, status, output
    int status;
    std::string error;
    // The states appear in the order in which the components are checked. In the half-installed
    // case all seven are listed although the second is absent, but the error names just that first
    // problem. In the empty case the list ends at the first query that fails, which is reported as
    // unknown.
    std::vector<std::string> states;
  } cases[] = {
      {"ready",
       {{"kubectl get deployment", {0, available}}, {"kubectl get", {0, running}}},
       0,
       "",
       {"running", "running", "running", "running", "running", "running", "running"}},
      {"half-installed",
       {{"kubectl get deployment", {0, available}},
        {"kubectl get zorvandatastore", {0, ""}},
        {"kubectl get zorvanenvironment -n zorvan my-org-test-", {0, R"({"status":{"state":"creating"}})"}},
        {"kubectl get", {0, running}}},
       1,
       "Error: ready check failed: zorvandatastore default is not installed in namespace zorvan\n",
       {"running", "not installed", "running", "running", "running", "running", "not running"}},
      {"empty",
       {{"kubectl get deployment", {0, ""}}, {"kubectl get", {1, ""}}},
       1,
       "Error: ready check failed: zorvan-controller-manager is not installed in namespace zorvan-system\n",
       {"not installed", "unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario scenario;
    WriteSmallBundle(scenario);
    // Registering in list order keeps the specific prefixes ahead of the general one.
    for (const auto& [prefix, answer] : c.answers) scenario.Answer(prefix, answer.first, answer.second);
    // Both spellings run against the same scenario, which works because none of its answers has a
    // use limit.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"check-ready", "-o", "json"}, {"check-ready", "--output=json"}}) {
      const ProgramRun run = scenario.Run(words);
      EXPECT_EQ(run.status, c.status);
      // Progress and the error line stay on standard error even in this mode; otherwise the parse
      // of standard output below would throw.
      EXPECT_EQ(run.err, kParsing + c.error);
      const nlohmann::json document = nlohmann::json::parse(run.out);
      EXPECT_EQ(document["ready"], c.status == 0);
      std::vector<std::string> states;
      for (const auto& check : document["checks"]) states.push_back(check["state"]);
      EXPECT_EQ(states, c.states);
    }
  }
}

TEST_F(CommandsTest, CheckReadyJsonOfThePodReport) {
  scenario_.Answer("kubectl get pods -n zorvan ", 0,
                   R"({"items":[{"metadata":{"name":"rt","namespace":"zorvan"},"status":{"conditions":[)"
                   R"({"type":"ContainersReady","status":"False","reason":"ContainersNotReady"}]}}]})");
  // This pod is ready, so the report has one entry of each kind and the error must name just the
  // other pod.
  scenario_.Answer("kubectl get pods -n zorvan-system ", 0,
                   R"({"items":[{"metadata":{"name":"manager","namespace":"zorvan-system"},"status":{)"
                   R"("conditions":[{"type":"ContainersReady","status":"True"}]}}]})");
  scenario_.Answer("kubectl get pods", 0, R"({"items":[]})");
  // The plain format may be combined with JSON output; only junit is refused, as the next test
  // shows.
  const ProgramRun run = scenario_.Run({"check-ready", "--format", "plain", "-o", "json"});
  // The same unready pod that leaves the junit report at status 0 gives status 1 here.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            kParsing +
                "Error: ready check failed: one or more pods is not ready: "
                R"([{"namespace":"zorvan","pod":"rt","reason":"ContainersNotReady","status":"False"}])"
                "\n");
  // Both sides are parsed before they are compared, so white space and the order of the members do
  // not matter. The order of the checks does: the pods of zorvan-system come first.
  EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(R"({"ready": false, "checks": [
      {"kind": "pod", "namespace": "zorvan-system", "name": "manager", "ready": true, "state": "ready",
       "reason": ""},
      {"kind": "pod", "namespace": "zorvan", "name": "rt", "ready": false, "state": "not ready",
       "reason": "ContainersReady: False, ContainersNotReady"}]})"));
}

// An -o that check-ready cannot give is refused before the overrides are read
// or the cluster is asked.
TEST_F(CommandsTest, CheckReadyRefusesAnUnknownOutputFirst) {
  // The err text is compared in full. It has no parsing message, which shows that the overrides
  // were not read.
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"check-ready", "-o", "yaml"}, "Error: unknown output format yaml (json, text)\n"},
      {{"check-ready", "-o", "--bogus"}, "Error: unknown output format --bogus (json, text)\n"},
      {{"check-ready", "-o", "--wait=1m"}, "Error: flag needs an argument: --output\n"},
      {{"check-ready", "-o", "json", "--format", "junit"},
       "Error: --output json and --format junit cannot be used together\n"},
      {{"check-ready", "--wait=1m", "-o", "json", "--format=junit"},
       "Error: --output json and --format junit cannot be used together\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = scenario_.Run(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  // Calls add up over the loop, since ForgetCalls is not used, so this one check covers all the
  // cases.
  EXPECT_THAT(scenario_.Calls(), IsEmpty());
}

// ---- diagnostic ----

TEST_F(CommandsTest, DiagnosticApplyAndDelete) {
  // This is the whole stream; unlike the streams of apply, it has no separator line in front of
  // its only template.
  const std::string stream = "kind: DaemonSet\nnamespace: zorvan-diagnostic\n";
  // Without a sub-command, diagnostic has to behave exactly as diagnostic apply does.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"diagnostic"}, std::vector<std::string>{"diagnostic", "apply"}}) {
    // Each round is compared with the complete call list, so the calls of the round before have to
    // go.
    scenario_.ForgetCalls();
    const ProgramRun run = scenario_.Run(words);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, kParsing + "\nInvoking \"kubectl apply\" with diagnostic YAML config...\n\n");
    // No resource definitions are queried: the collector needs neither the operators nor
    // cert-manager.
    EXPECT_THAT(scenario_.Calls(),
                ElementsAre(kContext, "kubectl apply -v=0 --timeout=3m --validate=false -f -"));
    EXPECT_THAT(scenario_.Inputs(), ElementsAre(stream));
  }
  scenario_.ForgetCalls();
  const ProgramRun run = scenario_.Run({"diagnostic", "delete", "--dry-run=client", "--print-yaml", "--v=6"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The flag --print-yaml is accepted on delete but prints nothing.
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(
      scenario_.Calls(),
      ElementsAre(kContext, "kubectl delete --ignore-not-found -v=6 --timeout=3m --dry-run=client -f -"));
}

}  // namespace
}  // namespace zorvan::e2e

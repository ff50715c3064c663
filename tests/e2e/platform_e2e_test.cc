// Runs the commands with platform validation on, against a local HTTPS
// stand-in of the platform (test CA, real token exchange) and stand-in
// kubectl and oc programs: what is asked of the platform, what reaches the
// cluster, both output streams and the exit status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "scenario.h"
#include "small_bundle.h"
#include "support/cloud/platform_fixture.h"

namespace zorvan::e2e {
namespace {

using test_support::PlatformTest;
using test_support::Reply;
using test_support::TestPlatformServer;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The organization name in this path comes from overrides.yaml, so a lookup here also shows that
// my-org won over the default-org in config/values.yaml.
constexpr const char* kOrgPath = "/v1/organizations/my-org";
// The one answer that passes: state ACTIVE, the same project as cumora.projectID, and both
// environments that overrides.yaml names. The failing bodies further down depart from it.
constexpr const char* kActiveOrg =
    R"({"name":"my-org","state":"ACTIVE","projectId":"my-project","environments":["dev","test"]})";
// Printed to the error stream before the lookup's result is known, so it comes before successes
// and refusals alike.
const std::string kValidating =
    "validating Cumora and Zorvan org settings with strict set to true\n"
    "validating organization \"my-org\" exists in project \"my-project\"\n";
// Opens the error for a 403 or 404 answer; the raw response body follows it directly.
const std::string kHint =
    "\n|\n|\nunable to check if organization \"my-org\" exists in organization \"my-project\" (check if the "
    "Watcher SA has zorvan.organizations.get permission), err: ";

// gtest builds a new fixture for each test, so files, canned answers and recorded calls do not
// leak between tests. Within one test they add up over several runs, which is why the loops call
// ForgetCalls.
class PlatformCommandsTest : public PlatformTest {
 protected:
  void SetUp() override {
    WriteSmallBundle(scenario_);
    // Deliberately a different organization from the one in overrides.yaml: a run that ignored the
    // overrides would ask for another path and miss the canned reply.
    scenario_.WriteFile("config/values.yaml", "namespace: zorvan\norg: default-org\n");
    // These values must stay in step with kActiveOrg and kValidating; a changed project,
    // organization or environment here makes the passing answer fail.
    scenario_.WriteFile("overrides.yaml",
                        "org: my-org\n"
                        "cumora:\n  projectID: my-project\n"
                        "watcher:\n  serviceAccountPath: keys/watcher.json\n"
                        "envs:\n  - name: dev\n  - name: test\n"
                        "virtualhosts:\n  - name: default\n");
    scenario_.WriteFile("keys/watcher.json", Key());
    scenario_.Answer("kubectl get crd", 0, kCertManagerCrds + kOperatorCrds);
  }

  // zorvanctl pointed at this test's platform; no run may show a token or
  // an assertion.
  ProgramRun Run(const std::vector<std::string>& words, std::vector<std::string> environment = {}) {
    // Puts the platform's address, CA file and token scope after whatever variables the caller
    // passed, so a test can add its own, as the key log test does.
    environment.insert(environment.end(),
                       {"ZORVAN_TEST_PLATFORM_HOST=" + server_.Host(),
                        "ZORVAN_TEST_PLATFORM_CA_FILE=" + server_.Options().Transport.caFile,
                        std::string("ZORVAN_TEST_PLATFORM_SCOPE=") + TestPlatformServer::kScope});
    ProgramRun run = scenario_.RunProgram(ZORVANCTL_TEST_PLATFORM_PATH, words, environment);
    // Both streams are searched together for each secret the server handed out or received, so
    // every test that goes through Run also checks for leaks.
    for (const std::string& secret : server_.IssuedSecrets()) {
      EXPECT_THAT(run.out + run.err, Not(HasSubstr(secret)));
    }
    return run;
  }

  // Gives each request as method, space, path, such as "GET /v1/organizations/my-org". Token
  // requests are not among them; tests count those through TokenRequestCount.
  std::vector<std::string> ApiCalls() const {
    std::vector<std::string> calls;
    for (const auto& request : server_.ApiRequests()) calls.push_back(request.method + " " + request.path);
    return calls;
  }

  Scenario scenario_;
};

TEST_F(PlatformCommandsTest, ApplyChecksTheOrganizationBeforeSending) {
  server_.Answer("GET", kOrgPath, {Reply(200, kActiveOrg)});
  const ProgramRun run = Run({"apply", "--env", "test"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Compared in full, which pins the order: both files parsed, then the organization validated,
  // then kubectl invoked.
  EXPECT_EQ(run.err, "Parsing file: config/values.yaml\nParsing file: overrides.yaml\n" + kValidating +
                         "\nInvoking \"kubectl apply\" with YAML config...\n\n");
  EXPECT_THAT(ApiCalls(), ElementsAre(std::string("GET ") + kOrgPath));
  EXPECT_EQ(server_.TokenRequestCount(), 1u);
  // Only test is sent, although overrides.yaml also lists dev: --env narrows what is applied.
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("\n---\nkind: ZorvanEnvironment\nname: test\n"));
  ExpectNoProblems();
}

TEST_F(PlatformCommandsTest, TLSSessionSecretsAreNeverLogged) {
  server_.Answer("GET", kOrgPath, {Reply(200, kActiveOrg)});
  // SSLKEYLOGFILE is the usual variable by which TLS clients are told to dump their session
  // secrets to a file.
  const std::string keyLog = scenario_.workDir() + "/tls-keys.log";
  const ProgramRun run = Run({"apply", "--env", "test"}, {"SSLKEYLOGFILE=" + keyLog});
  // Success has to be checked first: it shows that a TLS exchange with the platform took place,
  // without which a missing log file would prove nothing.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(keyLog));
}

TEST_F(PlatformCommandsTest, PlatformChecksShareOneDeadline) {
  // A token endpoint that does not answer in time.
  server_.Answer("POST", "/token", {[](const test_support::RecordedRequest&) {
                   std::this_thread::sleep_for(std::chrono::seconds(5));
                   return test_support::CannedResponse{500, "late"};
                 }});
  // Timed without Run, whose look at the server waits for the answer.
  const auto started = std::chrono::steady_clock::now();
  const ProgramRun run =
      scenario_.RunProgram(ZORVANCTL_TEST_PLATFORM_PATH, {"apply", "--env", "test"},
                           {"ZORVAN_TEST_PLATFORM_HOST=" + server_.Host(),
                            "ZORVAN_TEST_PLATFORM_CA_FILE=" + server_.Options().Transport.caFile,
                            std::string("ZORVAN_TEST_PLATFORM_SCOPE=") + TestPlatformServer::kScope,
                            "ZORVAN_TEST_PLATFORM_LIMIT_MS=500"});
  // The bound lies between the 500ms limit and the 5s sleep: a run that waited for the token
  // answer would exceed it, while a slow machine still has about 3.5s to spare.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("platform checks did not finish within 500ms"));
  EXPECT_TRUE(scenario_.Inputs().empty());
}

// Every answer that fails the validation stops apply before anything is
// applied or deleted.
TEST_F(PlatformCommandsTest, ApplySendsNothingWhenTheOrganizationDoesNotMatch) {
  constexpr const char* kDenied = R"({"error":{"code":403,"message":"Permission denied"}})";
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // Each row fails at a different check. In the fourth, dev and test are both absent, yet the
  // error names only dev, which overrides.yaml lists first.
  const Case cases[] = {
      {403, kDenied, kHint + kDenied},
      {200, R"({"name":"my-org","state":"DELETING","projectId":"my-project"})",
       R"(organization "my-org" has state "DELETING", expected "ACTIVE")"},
      {200, R"({"name":"my-org","state":"ACTIVE","projectId":"other-project"})",
       R"(organization "my-org" is in project "other-project", expected "my-project")"},
      {200, R"({"name":"my-org","state":"ACTIVE","projectId":"my-project","environments":["prod","test2"]})",
       R"(environment "dev" does not exist in organization "my-org")"},
      {200, "<html/>",
       "unable to parse organizations response as json: invalid character '<' looking for beginning of "
       "value"},
  };
  for (const Case& c : cases) {
    scenario_.ForgetCalls();
    server_.Answer("GET", kOrgPath, {Reply(c.status, c.body)});
    const ProgramRun run = Run({"apply"});
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_THAT(run.err, EndsWith(kValidating + "Error: " + c.error + "\n"));
    // The list is exact and holds only reads, so any apply or delete call would break it.
    EXPECT_THAT(scenario_.Calls(),
                ElementsAre("kubectl get crd", "kubectl get crd", "kubectl config current-context"));
  }
  // ForgetCalls clears the scenario's record, not the server's, so this counts over the whole
  // loop: five cases, five lookups, hence no retry after a refusal.
  EXPECT_EQ(server_.ApiRequests().size(), std::size(cases));
  ExpectNoProblems();
}

TEST_F(PlatformCommandsTest, EveryCommandStopsAtTheGateUnlessItIsAClientDryRun) {
  // This single reply serves all five gated runs.
  server_.Answer("GET", kOrgPath, {Reply(404, "no such organization")});
  const std::vector<std::vector<std::string>> gated = {
      {"init"}, {"delete"}, {"delete", "--all"}, {"check-ready"}, {"diagnostic", "apply"}};
  const std::string refusal = kValidating + "Error: " + kHint + "no such organization\n";
  for (const auto& words : gated) {
    scenario_.ForgetCalls();
    const ProgramRun run = Run(words);
    EXPECT_EQ(run.status, 1) << words[0];
    EXPECT_THAT(run.err, EndsWith(refusal)) << words[0];
    EXPECT_THAT(scenario_.Inputs(), IsEmpty()) << words[0];
  }
  EXPECT_EQ(server_.ApiRequests().size(), gated.size());

  // A client-side dry run asks the platform nothing; diagnostic delete never does.
  const std::vector<std::vector<std::string>> ungated = {{"apply", "--dry-run=client"},
                                                         {"delete", "--dry-run=client"},
                                                         {"diagnostic", "apply", "--dry-run=client"},
                                                         {"diagnostic", "delete"}};
  for (const auto& words : ungated) {
    const ProgramRun run = Run(words);
    EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
    EXPECT_THAT(run.err, Not(HasSubstr("validating"))) << words[0];
  }
  // Counted after the ungated runs as well: 5 gated commands times 2 is 10, so a single request
  // from an ungated one would show.
  EXPECT_EQ(server_.Requests().size(), gated.size() * 2);  // a token and a lookup each
  ExpectNoProblems();
}

// The templates decide whether service-account keys are checked online;
// a missing permission stops the rendering before anything is sent.
TEST_F(PlatformCommandsTest, StrictServiceAccountCheckRunsWhileRendering) {
  scenario_.WriteFile("overrides.yaml",
                      "org: my-org\nvalidateServiceAccounts: true\n"
                      "cumora:\n  projectID: my-project\n"
                      "watcher:\n  serviceAccountPath: keys/watcher.json\n");
  // Piping the loaded key through len renders its length instead of its content.
  scenario_.WriteFile("templates/zorvan-organization.yaml",
                      "kind: Secret\nkey: {{loadWatcherServiceAccount .Cumora.ProjectID (loadFile "
                      "\"watcher.serviceAccountPath\" .Watcher.ServiceAccountPath) (pointerToBool "
                      ".ValidateServiceAccounts) | len}}");
  constexpr const char* kIamPath = "/v1/projects/my-project:testIamPermissions";
  const std::string allWatcherPermissions =
      R"({"permissions":["zorvan.canaryevaluations.create","zorvan.canaryevaluations.get",)"
      R"("zorvan.ingressconfigs.get","zorvan.instances.reportStatus","zorvan.operations.get",)"
      R"("zorvan.operations.list","zorvan.organizations.get"]})";
  server_.Answer("GET", kOrgPath, {Reply(200, kActiveOrg)});
  // Replies are used in order: the first run is granted one of the seven permissions and fails,
  // the second is granted all seven.
  server_.Answer(
      "POST", kIamPath,
      {Reply(200, R"({"permissions":["zorvan.organizations.get"]})"), Reply(200, allWatcherPermissions)});

  ProgramRun run = Run({"apply", "--org"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err,
              HasSubstr("\nValidating \"Zorvan Watcher\" IAM permissions against project \"my-project\"\n"));
  EXPECT_THAT(run.err,
              HasSubstr("error calling loadWatcherServiceAccount: failed to validate watcher service "
                        "account: \n|\n|\ninvalid Zorvan Watcher service account. service account "
                        "\"installer@test-project.iam.example\" is missing 1 or more required "
                        "permissions"));
  EXPECT_THAT(scenario_.Inputs(), IsEmpty());

  scenario_.ForgetCalls();
  run = Run({"apply", "--org"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Length of padded base64, by integer division: each started group of 3 bytes becomes 4
  // characters. For 10 bytes, 12 / 3 * 4 gives 16.
  const std::string keyBase64Length = std::to_string((Key().size() + 2) / 3 * 4);
  EXPECT_THAT(scenario_.Inputs(), ElementsAre("kind: Secret\nkey: " + keyBase64Length + "\n"));
  // The organization lookup and each loader call sign in on their own.
  EXPECT_EQ(server_.TokenRequestCount(), 4u);
  ExpectNoProblems();
}

}  // namespace
}  // namespace zorvan::e2e

/*
 * Runs each flow against a fake cluster and a small template tree in a scratch folder, then checks
 * what the flow did from three records: the calls the cluster received, the manifests sent to it
 * and the progress text. The calls are mostly compared as one exact sequence, so that an added,
 * missing or moved step fails a test. The templates render to short marks such as "scc" or "org:
 * my-org", which show in a manifest which sets were rendered and in what order. OwnershipTest puts
 * real Kubernetes objects in two of the templates, as marking and keeping objects depends on their
 * kind and name.
 */
#include "operations/operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "log/logger.h"
#include "operations/steps.h"
#include "render/encoded_names.h"
#include "render/key_prefetch.h"
#include "render/self_signed_cert.h"
#include "support/captured_stream.h"
#include "support/fake_cluster/fake_cluster_client.h"
#include "support/scratch_directory.h"

namespace zorvan::operations {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// A template tree and an overrides file in a scratch folder, the fake
// cluster, and a platform check that records itself among the calls.
class OperationsTest : public ::testing::Test {
 protected:
  // The overrides name another org than config/values.yaml, so "my-org" in a call or manifest
  // shows that the overrides were loaded and won, while the namespace "zorvan" comes from the
  // defaults. A test may write a file again before it runs the flow to change a template or a
  // setting.
  OperationsTest() {
    scratch_.Write("config/values.yaml", "namespace: zorvan\norg: default-org\n");
    scratch_.Write("overrides.yaml", "org: my-org\nenvs: [{name: dev}, {name: test}]\n");
    scratch_.Write("templates/zorvan-organization.yaml", "org: {{.Org}}");
    scratch_.Write("templates/zorvan-environments.yaml", "{{range .Environments}}env: {{.Name}}{{end}}");
    scratch_.Write("templates/zorvan-datastore.yaml", "restore: {{.Cassandra.Restore.Enabled}}");
    scratch_.Write("templates/virtualhosts.yaml", "settings: virtualhosts");
    scratch_.Write("templates/zorvan-init.yaml", "components-init");
    scratch_.Write("plugins/zorvan-operators/init.yaml", "operators-init");
    scratch_.Write("plugins/istiod/istiod.yaml", "istiod");
    scratch_.Write("plugins/open-shift/scc.yaml", "scc");
    scratch_.Write("plugins/diagnostic/collector.yaml", "collector");
  }

  Services services() {
    // The cluster is held by reference and the lambdas capture this, so the result must not
    // outlive the fixture. Assigning a fresh value to cluster_ between cases keeps the reference
    // good, but leaves err_ and platform_ as they were.
    return {cluster_,
            [this](const config::Config& cfg, bool clientSideDryRun) {
              // Recorded in the fake's own list, which fixes the place of the platform check among
              // the cluster calls. A flow that passes true for a client dry run gives
              // "ValidatePlatform my-org client-dry-run".
              cluster_.calls.push_back("ValidatePlatform " + cfg.Org +
                                       (clientSideDryRun ? " client-dry-run" : ""));
              return platform_;
            },
            [this](std::string_view text) { err_ += text; }, scratch_.path()};
  }

  template <typename Options>
  Options WithOverrides() {
    // The default path is relative to the working directory, so a test that kept it would not read
    // the scratch file.
    Options options;
    options.overridesPath = scratch_.Join("overrides.yaml");
    return options;
  }

  test_support::ScratchDirectory scratch_;
  test_support::FakeClusterClient cluster_;
  // What the platform check answers; a test sets an error here to make it refuse.
  Status platform_ = Ok();
  std::string err_;
};

// The text the fake records when a flow asks for the current context.
const char* kContext = "CurrentContext";

TEST_F(OperationsTest, ApplyRemovesOldMeshResourcesThenAppliesTheSelection) {
  cluster_.installed["OrlanInstalled"] = true;
  // Only a gateway is present. Virtual services are asked for as well, but with no name returned
  // there is nothing to delete, so the expected calls hold two queries and one deletion.
  cluster_.resourceNames["gateways.networking.istio.io"] = {"gw"};
  auto options = WithOverrides<ApplyOptions>();
  options.selection.org = true;
  options.selection.datastore = true;
  options.restore = true;
  options.verbosity = 2;
  ASSERT_TRUE(Apply(options, services()).ok());
  // The old resources go after all the checks have passed and before the new set is applied.
  EXPECT_THAT(cluster_.calls,
              ElementsAre("CertManagerInstalled", "ZorvanOperatorsInstalled", kContext,
                          "ValidatePlatform my-org", "CheckNamespace zorvan", "OrlanInstalled",
                          "GetResourceNames gateways.networking.istio.io zorvan zorvan.io/v1alpha1 "
                          "ZorvanDeployment",
                          "DeleteResource gateways.networking.istio.io zorvan gw dry-run=",
                          "GetResourceNames virtualservices.networking.istio.io zorvan zorvan.io/v1alpha1 "
                          "ZorvanDeployment",
                          "Apply dry-run= print=false v=2 validate=true"));
  // The datastore comes before the organization although the test selects them the other way
  // round: the flow sets the order. Each rendered text ends with a line break and "---" joins the
  // two. The value true comes from options.restore, as the overrides say nothing about it.
  EXPECT_THAT(cluster_.manifests, ElementsAre("restore: true\n---\norg: my-org\n"));
  EXPECT_EQ(err_,
            "cleansing older ZD's (v1alpha1) istio resources...\n\nInvoking \"kubectl apply\" with YAML "
            "config...\n\n");
}

TEST_F(OperationsTest, ApplyInAClientDryRunLeavesTheOldResources) {
  cluster_.installed["OrlanInstalled"] = true;
  auto options = WithOverrides<ApplyOptions>();
  options.dryRun = "client";
  // A named settings part takes precedence over the rest of the selection: org is set too, yet
  // only the virtualhosts template is in the manifest.
  options.selection.settings = "virtualhosts";
  options.selection.org = true;
  ASSERT_TRUE(Apply(options, services()).ok());
  // The mesh is installed here, but a client dry run neither asks about it nor looks for old
  // resources, as it must not delete any.
  EXPECT_THAT(cluster_.calls, ElementsAre("CertManagerInstalled", "ZorvanOperatorsInstalled", kContext,
                                          "ValidatePlatform my-org client-dry-run", "CheckNamespace zorvan",
                                          "Apply dry-run=client print=false v=0 validate=true"));
  EXPECT_THAT(cluster_.manifests, ElementsAre("settings: virtualhosts\n"));
}

TEST_F(OperationsTest, ApplyStopsAtTheFirstFailure) {
  struct Case {
    std::string failing;  // method of the fake that fails with "boom"
    std::string dryRun;
    std::string want;
    // How many calls are made up to and including the failing one. For CheckNamespace these are
    // the two installation checks, the context, the platform check and the namespace check, so 5.
    size_t calls;
  } cases[] = {
      {"", "bogus", "", 0},
      {"ZorvanOperatorsInstalled", "", "boom", 2},
      {"CheckNamespace", "", "namespace not ready: boom", 5},
      // Asked before rendering, as the keys are made meanwhile.
      {"OrlanInstalled", "", "error checking if Orlan installed, boom", 6},
      {"Apply", "", "unable to exec kubectl: boom", 7},
  };
  for (const auto& c : cases) {
    // Calls, failures and manifests of the case before must go, or the count below would include
    // them.
    cluster_ = {};
    if (!c.failing.empty()) cluster_.failures[c.failing] = "boom";
    auto options = WithOverrides<ApplyOptions>();
    options.dryRun = c.dryRun;
    Status status = Apply(options, services());
    ASSERT_FALSE(status.ok()) << c.failing;
    if (!c.want.empty()) {
      EXPECT_EQ(status.error().message(), c.want);
    }
    EXPECT_EQ(cluster_.calls.size(), c.calls)
        << c.failing << ": " << ::testing::PrintToString(cluster_.calls);
  }
  // A query that works but answers "not installed" is another path than a query that fails: the
  // user is told to run init.
  cluster_ = {};
  cluster_.installed["ZorvanOperatorsInstalled"] = false;
  Status status = Apply(WithOverrides<ApplyOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "please run `zorvanctl init` to install zorvan operators");
}

TEST_F(OperationsTest, ApplyStopsAtThePlatformCheck) {
  platform_ = Error("organization not found");
  Status status = Apply(WithOverrides<ApplyOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "organization not found");
  // The platform check comes before the namespace check and the rendering, so a refusal leaves the
  // cluster without a single stream.
  EXPECT_EQ(cluster_.calls.back(), "ValidatePlatform my-org");
  EXPECT_TRUE(cluster_.manifests.empty());
}

TEST_F(OperationsTest, DiffComparesWhatApplyWouldSendAndTouchesNothing) {
  cluster_.installed["OrlanInstalled"] = true;
  cluster_.resourceNames["gateways.networking.istio.io"] = {"gw"};
  // The overrides switch the restore on, yet the manifest below says false: diff compares with an
  // apply that is run without its restore option, and that option decides, not the setting.
  scratch_.Write("overrides.yaml", "org: my-org\ncassandra: {restore: {enabled: \"true\"}}\n");
  auto options = WithOverrides<DiffOptions>();
  options.selection.org = true;
  options.selection.datastore = true;
  options.printYaml = true;
  options.verbosity = 3;
  ASSERT_TRUE(Diff(options, services()).ok());
  // Although the mesh and an old gateway are present, the flow makes no query for them and no
  // deletion.
  EXPECT_THAT(cluster_.calls,
              ElementsAre("CertManagerInstalled", "ZorvanOperatorsInstalled", kContext,
                          "ValidatePlatform my-org", "CheckNamespace zorvan", "Diff print=true v=3"));
  EXPECT_THAT(cluster_.manifests, ElementsAre("restore: false\n---\norg: my-org\n"));
  EXPECT_EQ(err_, "\nInvoking \"kubectl diff\" with YAML config...\n\n");
}

TEST_F(OperationsTest, DiffOutcomes) {
  struct Case {
    std::string failing;  // method of the fake that fails with "boom"
    bool changes;
    std::string want;  // empty: success
    int exitStatus;
    bool silent;
  } cases[] = {
      {"", false, "", 0, false},
      {"", true, "", kChangesFound, true},
      {"Diff", false, "unable to exec kubectl: boom", 0, false},
      {"CheckNamespace", false, "namespace not ready: boom", 0, false},
  };
  for (const auto& c : cases) {
    cluster_ = {};
    if (!c.failing.empty()) cluster_.failures[c.failing] = "boom";
    cluster_.diffFindsChanges = c.changes;
    Status status = Diff(WithOverrides<DiffOptions>(), services());
    // An empty want alone does not mean success: the row with changes has one too, and silent
    // tells the two apart.
    if (c.want.empty() && !c.silent) {
      EXPECT_TRUE(status.ok()) << c.failing;
      continue;
    }
    ASSERT_FALSE(status.ok()) << c.failing;
    EXPECT_EQ(status.error().message(), c.want) << c.failing;
    EXPECT_EQ(status.error().exitStatus(), c.exitStatus) << c.failing;
    EXPECT_EQ(status.error().silent(), c.silent) << c.failing;
  }
}

TEST_F(OperationsTest, ApplyAndDiffKeepTheCertificateOfTheClustersSecretUnlessRotating) {
  // The template prints the key and then the certificate, so the manifest shows directly which
  // pair was used.
  scratch_.Write("templates/zorvan-redis.yaml",
                 "{{ $tls := keepSelfSignedCert .Namespace \"redis-tls\" }}{{ $tls.Key }}{{ $tls.Cert }}");
  // A real pair made now is still valid long enough to be kept. An arbitrary text in the secret
  // would not test that path.
  Result<render::SSLInfo> existing = render::NewSelfSignedCert();
  ASSERT_TRUE(existing) << existing.error().message();
  const std::string kept = existing->Key + existing->Cert;
  struct Case {
    const char* name;
    bool secretExists;
    bool rotate;
    bool diff;
    bool keeps;
  } cases[] = {
      {"apply keeps", true, false, false, true},
      {"diff keeps", true, false, true, true},
      {"apply without the secret", false, false, false, false},
      {"apply rotating", true, true, false, false},
      {"diff rotating", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cluster_ = {};
    // The fake files secrets under "namespace/name". The entries have the key names of a
    // Kubernetes TLS secret.
    if (c.secretExists)
      cluster_.secrets["zorvan/redis-tls"] = {{"tls.key", existing->Key}, {"tls.crt", existing->Cert}};
    // Taken anew for each case, so that the difference below leaves out the pair made above and
    // the keys of earlier cases.
    const size_t keysBefore = render::KeysMade();
    Status status = Ok();
    if (c.diff) {
      auto options = WithOverrides<DiffOptions>();
      options.selection.redis = true;
      options.rotateCertificates = c.rotate;
      status = Diff(options, services());
    } else {
      auto options = WithOverrides<ApplyOptions>();
      options.selection.redis = true;
      options.rotateCertificates = c.rotate;
      status = Apply(options, services());
    }
    ASSERT_TRUE(status.ok()) << status.error().message();
    // The secret is read through the client, while rendering; a rotation
    // does not read it at all.
    const bool read = std::find(cluster_.calls.begin(), cluster_.calls.end(), "GetSecret zorvan/redis-tls") !=
                      cluster_.calls.end();
    // The third case reads the secret as well: the flow has to ask before it can know that there
    // is none.
    EXPECT_EQ(read, !c.rotate);
    ASSERT_EQ(cluster_.manifests.size(), 1u);
    // The extra line break is the one that rendering puts after each template.
    EXPECT_EQ(cluster_.manifests[0] == kept + "\n", c.keeps);
    // A kept certificate must cost no key at all, so a key made ahead and then not used would fail
    // this. A new certificate costs exactly one.
    EXPECT_EQ(render::KeysMade() - keysBefore, c.keeps ? 0u : 1u);
  }
}

TEST_F(OperationsTest, ASecretThatCannotBeReadFailsTheRenderingBeforeAnythingIsSent) {
  scratch_.Write("templates/zorvan-datastore.yaml",
                 "{{ $tls := keepSelfSignedCAAndCert .Namespace \"db-tls\" \"db\" }}{{ $tls.Cert }}");
  // A failing query is not the same as a missing secret. If it were taken for one, a new
  // certificate would replace the one that the cluster still uses.
  cluster_.failures["GetSecret"] = "Error from server (Forbidden): secrets \"db-tls\" is forbidden";
  auto options = WithOverrides<ApplyOptions>();
  options.selection.datastore = true;
  Status status = Apply(options, services());
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(
      status.error().message(),
      HasSubstr("unable to read secret zorvan/db-tls: Error from server (Forbidden): secrets \"db-tls\" "
                "is forbidden"));
  // The secret is read while rendering, and nothing is sent until the rendering is complete, so
  // the read is the last call.
  EXPECT_EQ(cluster_.calls.back(), "GetSecret zorvan/db-tls");
  EXPECT_TRUE(cluster_.manifests.empty());
}

TEST_F(OperationsTest, TemplatesAskTheClusterThroughTheFlowsClient) {
  scratch_.Write("templates/zorvan-organization.yaml", "mesh: {{ OrlanInstalled }}");
  cluster_.installed["OrlanInstalled"] = true;
  auto options = WithOverrides<ApplyOptions>();
  options.selection.org = true;
  options.dryRun = "client";
  ASSERT_TRUE(Apply(options, services()).ok());
  // In a client dry run apply does not ask about the mesh by itself, so the OrlanInstalled call
  // here comes from the template. It falls between the namespace check and the apply, where the
  // rendering takes place.
  EXPECT_THAT(cluster_.calls,
              ElementsAre("CertManagerInstalled", "ZorvanOperatorsInstalled", kContext,
                          "ValidatePlatform my-org client-dry-run", "CheckNamespace zorvan", "OrlanInstalled",
                          "Apply dry-run=client print=false v=0 validate=true"));
  EXPECT_THAT(cluster_.manifests, ElementsAre("mesh: true\n"));
}

TEST_F(OperationsTest, DeleteAllRemovesJobsComponentsAndInitSets) {
  cluster_.installed["IsOpenShift"] = true;
  cluster_.resourceNames["Jobs"] = {"job-1"};
  auto options = WithOverrides<DeleteOptions>();
  options.all = true;
  // With a component named, the first stream holds only that component, while all still brings in
  // the diagnostic and init sets.
  options.selection.datastore = true;
  options.dryRun = "server";
  ASSERT_TRUE(Delete(options, services()).ok());
  // The jobs are looked up without an API version, which shows as two spaces in the recorded
  // query, and go before the components. With dryRun "server" the deletions are still sent, and
  // the platform check is not told of a client dry run.
  EXPECT_THAT(
      cluster_.calls,
      ElementsAre(kContext, "ValidatePlatform my-org", "GetResourceNames Jobs zorvan  ZorvanOrganization",
                  "DeleteResource Jobs zorvan job-1 dry-run=server", "Delete dry-run=server print=false v=0",
                  "Delete dry-run=server print=false v=0", "OrlanInstalled",
                  "Delete dry-run=server print=false v=0", "Delete dry-run=server print=false v=0",
                  "Delete dry-run=server print=false v=0", "IsOpenShift",
                  "OCExec delete dry-run=server print=false v=0"));
  // The final set, operators with istiod, goes before components-init, the reverse of the order in
  // which init applies them. The restore value is empty because delete sets none. The scc set is
  // the last and goes through oc, as the cluster says it is OpenShift.
  EXPECT_THAT(cluster_.manifests, ElementsAre("restore: \n", "collector\n", "operators-init\n---\nistiod\n",
                                              "operators-init\n", "components-init\n", "scc\n"));
  EXPECT_THAT(err_, HasSubstr("\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n"));
  EXPECT_THAT(err_, HasSubstr("\nOpenShift platform detected...\n\n\ndeleting scc for OpenShift...\n\n"));
}

// init marks the namespaces and cluster-wide objects that it creates, and
// only those; delete --all deletes no such object without the mark, but
// still deletes zorvanctl's own objects inside a namespace it leaves.
class OwnershipTest : public OperationsTest {
 protected:
  // The init set has a namespace and a ConfigMap inside it; the istiod set has a namespace, a
  // Deployment inside it and a cluster-wide role. Only the two namespaces and the role are of the
  // sort that gets marked. Block style, flow style and a quoted name are mixed, so the objects are
  // found in each form.
  OwnershipTest() {
    scratch_.Write("templates/zorvan-init.yaml",
                   "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: {{.Namespace}}\n---\n"
                   "kind: ConfigMap\nmetadata: {name: installation, namespace: {{.Namespace}}}\n");
    scratch_.Write(
        "plugins/istiod/istiod.yaml",
        "---\napiVersion: v1\nkind: Namespace\nmetadata: {name: istio-system}\n---\n"
        "apiVersion: apps/v1\nkind: Deployment\nmetadata: {name: istiod, namespace: istio-system}\n"
        "---\napiVersion: rbac.authorization.k8s.io/v1\nkind: ClusterRole\n"
        "metadata:\n  name: \"zorvan-istiod\"\n");
  }
};

TEST_F(OwnershipTest, InitMarksWhatItCreates) {
  // The key is "Kind/name" and the value tells whether zorvanctl created the object. This
  // namespace exists without the mark, as one that a user made.
  cluster_.liveObjects = {{"Namespace/istio-system", false}};
  ASSERT_TRUE(Init(WithOverrides<InitOptions>(), services()).ok());
  std::vector<std::string> marking;
  // Only the calls that matter for marking are kept; the other steps of init have their own test.
  for (const std::string& call : cluster_.calls) {
    if (call.starts_with("GetObjects") || call.starts_with("MarkCreated") || call.starts_with("Apply")) {
      marking.push_back(call);
    }
  }
  // Each query comes before its apply, because afterwards an object that was there before could
  // not be told from a new one. The second query finds istio-system, so the mark goes to the role
  // alone. The ConfigMap and the Deployment are not asked about.
  EXPECT_THAT(marking,
              ElementsAre("GetObjects Namespace/zorvan", "Apply dry-run= print=false v=0 validate=true",
                          "MarkCreated Namespace/zorvan",
                          "GetObjects Namespace/istio-system ClusterRole/zorvan-istiod",
                          "ApplyForceServerSide dry-run= print=false v=0 validate=false",
                          "MarkCreated ClusterRole/zorvan-istiod"));
  EXPECT_FALSE(cluster_.liveObjects["Namespace/istio-system"]);

  // A dry run creates nothing and marks nothing.
  cluster_ = {};
  // A server dry run gets as far as sending both sets, so the absence of queries and marks is not
  // due to an early end.
  auto options = WithOverrides<InitOptions>();
  options.dryRun = "server";
  ASSERT_TRUE(Init(options, services()).ok());
  for (const std::string& call : cluster_.calls) {
    EXPECT_FALSE(call.starts_with("GetObjects") || call.starts_with("MarkCreated")) << call;
  }
}

TEST_F(OwnershipTest, InitMarksWhatAFailedApplyCreated) {
  cluster_.failures["ApplyForceServerSide"] = "exit status 1: forbidden";
  // What the failed apply created before it stopped: the fake's objects are
  // only those the test names, so the namespace shows up as created.
  Status status = Init(WithOverrides<InitOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "unable to exec kubectl: exit status 1: forbidden");
  // After the failed apply the flow asks about the same objects once more, to learn which of them
  // exist now. No mark follows that query, and the error of the apply stays the result of init.
  EXPECT_EQ(cluster_.calls.back(), "GetObjects Namespace/istio-system ClusterRole/zorvan-istiod");
}

TEST_F(OwnershipTest, DeleteAllLeavesWhatZorvanctlDidNotCreate) {
  cluster_.liveObjects = {
      {"Namespace/istio-system", false}, {"Namespace/zorvan", true}, {"ClusterRole/zorvan-istiod", true}};
  auto options = WithOverrides<DeleteOptions>();
  options.all = true;
  ASSERT_TRUE(Delete(options, services()).ok());
  // Five streams: the components, the diagnostic set, the final set, the operators and the init
  // set. The fake is not OpenShift here, so no sixth one goes through oc.
  ASSERT_EQ(cluster_.manifests.size(), 5u);
  // The final set: the user's namespace stays, zorvanctl's objects in it go.
  EXPECT_EQ(cluster_.manifests[2],
            "operators-init\n---\napiVersion: apps/v1\nkind: Deployment\n"
            "metadata: {name: istiod, namespace: istio-system}\n---\n"
            "apiVersion: rbac.authorization.k8s.io/v1\nkind: ClusterRole\nmetadata:\n  name: "
            "\"zorvan-istiod\"\n\n");
  // This namespace carries the mark, so it stays in the stream and is deleted with the ConfigMap.
  EXPECT_EQ(cluster_.manifests[4],
            "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: zorvan\n---\n"
            "kind: ConfigMap\nmetadata: {name: installation, namespace: zorvan}\n\n");
  EXPECT_THAT(err_,
              HasSubstr("\nleaving namespace istio-system in place: zorvanctl did not create it (it has "
                        "no zorvan.io/created-by annotation); only zorvanctl's own objects in it are "
                        "deleted\n"));

  // A user's runtime namespace stays too; a query that fails deletes nothing.
  cluster_.liveObjects = {{"Namespace/zorvan", false}};
  err_.clear();
  cluster_.manifests.clear();
  ASSERT_TRUE(Delete(options, services()).ok());
  EXPECT_EQ(cluster_.manifests[4],
            "---\nkind: ConfigMap\nmetadata: {name: installation, namespace: zorvan}\n\n");
  EXPECT_THAT(err_, HasSubstr("\nleaving namespace zorvan in place"));
  cluster_.failures["GetObjects"] = "exit status 1: Forbidden";
  cluster_.manifests.clear();
  Status status = Delete(options, services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "unable to check which objects zorvanctl created: exit status 1: Forbidden");
  // The two streams are the components and the diagnostic set, which go before the ownership
  // query. From the final set on, nothing is sent when the query fails.
  EXPECT_EQ(cluster_.manifests.size(), 2u);
}

TEST_F(OperationsTest, DeleteOfOneEnvironmentStopsAfterItsComponents) {
  auto options = WithOverrides<DeleteOptions>();
  options.selection.env = "test";
  ASSERT_TRUE(Delete(options, services()).ok());
  // Only the components of that environment are deleted: there is no search for jobs, no
  // diagnostic set and no question about the mesh or OpenShift.
  EXPECT_THAT(cluster_.calls,
              ElementsAre(kContext, "ValidatePlatform my-org", "Delete dry-run= print=false v=0"));
  // The template loops over the environments, so a single "env: test" shows that dev was filtered
  // out before rendering.
  EXPECT_THAT(cluster_.manifests, ElementsAre("env: test\n"));

  cluster_ = {};
  // An environment that the overrides do not list is an error. An empty stream would look like a
  // successful deletion.
  options.selection.env = "prod";
  Status status = Delete(options, services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "prod env is not part of the setup");
  EXPECT_TRUE(cluster_.manifests.empty());
}

TEST_F(OperationsTest, CheckReadyGoesThroughTheComponentsInOrder) {
  ASSERT_TRUE(CheckReady(WithOverrides<CheckReadyOptions>(), services()).ok());
  // The organization and environments are looked up by their encoded names, and the environments
  // follow the order of the overrides, dev before test.
  EXPECT_THAT(
      cluster_.calls,
      ElementsAre(kContext, "ValidatePlatform my-org", "CheckReadyController", "CheckReadyDatastore zorvan",
                  "CheckReadyTelemetry zorvan", "CheckReadyRedis zorvan",
                  "CheckReadyOrg zorvan " + render::OrgScopeEncodedName("my-org"),
                  "CheckReadyEnv zorvan " + render::EnvScopeEncodedName("my-org", "dev"),
                  "CheckReadyEnv zorvan " + render::EnvScopeEncodedName("my-org", "test")));
  EXPECT_EQ(err_, "All containers are ready.\n");
}

// A component that the overrides switch off is not looked for; one they
// leave on (or say nothing about) must be there.
TEST_F(OperationsTest, CheckReadyLeavesOutTheComponentsSwitchedOff) {
  struct Case {
    const char* overrides;
    std::vector<std::string> checks;
  } cases[] = {
      {"cassandra: {enabled: \"False\"}\nredis: {enabled: \"false\"}\n"
       "logger: {enabled: \"false\"}\nmetrics: {enabled: \"FALSE\"}\n",
       {"CheckReadyController", "CheckReadyOrg"}},
      {"cassandra: {enabled: \"true\"}\nlogger: {enabled: \"false\"}\nredis: {enabled: \"no\"}\n",
       {"CheckReadyController", "CheckReadyDatastore", "CheckReadyTelemetry", "CheckReadyRedis",
        "CheckReadyOrg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.overrides);
    scratch_.Write("overrides.yaml", std::string("org: my-org\n") + c.overrides);
    cluster_ = {};
    ASSERT_TRUE(CheckReady(WithOverrides<CheckReadyOptions>(), services()).ok());
    std::vector<std::string> checks;
    for (const std::string& call : cluster_.calls) {
      // Cuts the arguments off and leaves the method name. CheckReadyController has no arguments,
      // so find returns npos and the whole text is kept.
      if (call.starts_with("CheckReady")) checks.push_back(call.substr(0, call.find(' ')));
    }
    EXPECT_EQ(checks, c.checks);
  }
}

TEST_F(OperationsTest, CheckReadyStopsAtTheFirstComponentNotRunning) {
  cluster_.failures["CheckReadyEnv"] = "dev is not running";
  Status status = CheckReady(WithOverrides<CheckReadyOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "dev is not running");
  // Two opening calls, five components and the first environment make 8; the second environment is
  // not asked about.
  EXPECT_EQ(cluster_.calls.size(), 8u);
  EXPECT_EQ(err_, "");
}

TEST_F(OperationsTest, CheckReadyWithAFormatWritesOnlyTheReport) {
  auto options = WithOverrides<CheckReadyOptions>();
  options.format = "junit";
  // The report's own error is passed on behind the words "ready check failed: ".
  cluster_.failures["ReadyReport"] = "pods not ready";
  Status status = CheckReady(options, services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "ready check failed: pods not ready");
  EXPECT_EQ(cluster_.calls.back(), "ReadyReport zorvan junit");
}

// check-ready -o json: one document on standard output, whatever the
// verdict, which stays the status; every component is looked at.
TEST_F(OperationsTest, CheckReadyAsJsonDescribesEveryComponent) {
  const std::string dev = render::EnvScopeEncodedName("my-org", "dev");
  struct Case {
    const char* name;
    std::function<void(test_support::FakeClusterClient&)> cluster;
    std::string error;                // empty when ready
    std::vector<std::string> states;  // of the checks in order
  } cases[] = {
      {"ready",
       [](test_support::FakeClusterClient&) {},
       "",
       {"running", "running", "running", "running", "running", "running", "running"}},
      {"half-installed",
       [&](test_support::FakeClusterClient& cluster) {
         // Redis and dev are both pending. The error names the first of them only, while the
         // document lists both with their states.
         cluster.pending["CheckReadyRedis"].push_back({"zorvanredis", "default", "not installed"});
         cluster.pending["CheckReadyEnv"].push_back({"zorvanenvironment", dev, "state: creating"});
       },
       "ready check failed: zorvanredis default is not running",
       {"running", "running", "running", "not running", "running", "not running", "running"}},
      // A cluster that cannot be asked is asked nothing more.
      {"unreadable",
       [](test_support::FakeClusterClient& cluster) {
         // A failure means that the state could not be read, which differs from a component known
         // not to run. The entry says "unknown" and the list ends there, with two entries instead
         // of seven.
         cluster.failures["CheckReadyDatastore"] = "the server doesn't have a resource type";
       },
       "the server doesn't have a resource type",
       {"running", "unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cluster_ = {};
    err_.clear();
    c.cluster(cluster_);
    auto options = WithOverrides<CheckReadyOptions>();
    options.output = "json";
    test_support::CapturedStream out(STDOUT_FILENO);
    const Status status = CheckReady(options, services());
    // The capture ends before the first expectation, as gtest also prints its failures on standard
    // output and they would end up in the document.
    const std::string printed = out.Finish();
    const nlohmann::json document = nlohmann::json::parse(printed);
    EXPECT_EQ(status.ok(), c.error.empty());
    if (!status.ok()) {
      EXPECT_EQ(status.error().message(), c.error);
    }
    EXPECT_EQ(document["ready"], c.error.empty());
    std::vector<std::string> states;
    for (const auto& check : document["checks"]) states.push_back(check["state"]);
    EXPECT_EQ(states, c.states);
    // The closing sentence of the plain check is left out, even when everything is ready.
    EXPECT_EQ(err_, "");
    // Two states occur only in the unreadable case, where the whole document is compared. Both
    // sides are parsed, so spacing and the order of keys do not count.
    if (c.states.size() == 2) {
      EXPECT_EQ(document, nlohmann::json::parse(R"({"ready": false, "checks": [
          {"kind": "CheckReadyController", "namespace": "", "name": "", "ready": true, "state": "running",
           "reason": ""},
          {"kind": "CheckReadyDatastore", "namespace": "", "name": "zorvan", "ready": false,
           "state": "unknown", "reason": "the server doesn't have a resource type"}]})"));
    }
  }
}

TEST_F(OperationsTest, CheckReadyAsJsonListsThePodsOfTheReport) {
  // A completed pod counts as ready, as a finished job would otherwise keep the verdict negative
  // forever. Only rt-2 makes the check fail.
  cluster_.pods = {
      {"pod", "zorvan", "rt-1", true, "ready", ""},
      {"pod", "zorvan", "job-1", true, "completed", ""},
      {"pod", "zorvan", "rt-2", false, "not ready", "ContainersReady: False, ContainersNotReady"}};
  auto options = WithOverrides<CheckReadyOptions>();
  // A format selects the report on pods instead of the components, and "plain" may be combined
  // with json, unlike "junit". The pods come from PodStates, as ReadyReport belongs to the text
  // form.
  options.format = "plain";
  options.output = "json";
  test_support::CapturedStream out(STDOUT_FILENO);
  const Status status = CheckReady(options, services());
  const std::string printed = out.Finish();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "ready check failed: one or more pods is not ready: rt-2");
  EXPECT_EQ(cluster_.calls.back(), "PodStates zorvan");
  // Compared byte for byte, so this fixes the layout: two spaces of indentation and one line for
  // each check.
  EXPECT_EQ(printed,
            "{\n  \"ready\": false,\n  \"checks\": [\n"
            "    {\"kind\": \"pod\", \"namespace\": \"zorvan\", \"name\": \"rt-1\", \"ready\": true, "
            "\"state\": \"ready\", \"reason\": \"\"},\n"
            "    {\"kind\": \"pod\", \"namespace\": \"zorvan\", \"name\": \"job-1\", \"ready\": true, "
            "\"state\": \"completed\", \"reason\": \"\"},\n"
            "    {\"kind\": \"pod\", \"namespace\": \"zorvan\", \"name\": \"rt-2\", \"ready\": false, "
            "\"state\": \"not ready\", \"reason\": \"ContainersReady: False, ContainersNotReady\"}\n"
            "  ]\n}\n");
  EXPECT_TRUE(nlohmann::json::accept(printed));
  // With nothing checked the list must still be a valid empty array.
  EXPECT_EQ(nlohmann::json::parse(ReadinessDocument({Ok(), {}, {}})),
            nlohmann::json::parse(R"({"ready": true, "checks": []})"));
}

// A value of -o that is not known, or that the report's format excludes, is
// refused before anything is read or asked.
TEST_F(OperationsTest, CheckReadyRefusesAnOutputBeforeAnythingRuns) {
  struct Case {
    const char* output;
    const char* format;
    const char* error;
  } cases[] = {
      {"yaml", "", "unknown output format yaml (json, text)"},
      {"JSON", "", "unknown output format JSON (json, text)"},
      {"--wait", "", "unknown output format --wait (json, text)"},
      {"json", "junit", "--output json and --format junit cannot be used together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    cluster_ = {};
    auto options = WithOverrides<CheckReadyOptions>();
    options.output = c.output;
    options.format = c.format;
    // This file does not exist, so a flow that loaded the overrides first would fail with another
    // message than the one expected.
    options.overridesPath = "/nonexistent/overrides.yaml";
    test_support::CapturedOutput output;
    const Status status = CheckReady(options, services());
    const auto texts = output.Finish();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.error);
    EXPECT_TRUE(cluster_.calls.empty());
    EXPECT_EQ(texts.out + texts.err, "");
  }
  // "text" behaves as an empty output does: the sentence goes to standard error.
  auto options = WithOverrides<CheckReadyOptions>();
  options.output = "text";
  ASSERT_TRUE(CheckReady(options, services()).ok());
  EXPECT_EQ(err_, "All containers are ready.\n");
}

// The quiet switch for the length of a test.
struct Quiet {
  // The switch is shared by the whole process. Resetting it in the destructor also covers a test
  // that leaves early through a failed ASSERT, which would otherwise silence the tests after it.
  Quiet() { log::QuietEnabled = true; }
  ~Quiet() { log::QuietEnabled = false; }
  // A copy would turn the switch off when destroyed, while the first object is still in use.
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// --quiet leaves out the progress texts and keeps the warnings: those of the
// flows, those of the loading and the answers.
TEST_F(OwnershipTest, QuietLeavesOutProgressOnly) {
  const Quiet quiet;
  // The unknown key stands at the start of the third line, which gives the ":3:1: " in the warning
  // expected below.
  scratch_.Write("overrides.yaml", "org: my-org\nenvs: [{name: dev}]\nnot-a-key: 1\n");
  cluster_.installed["IsOpenShift"] = true;
  cluster_.liveObjects = {{"Namespace/istio-system", false}};
  auto options = WithOverrides<DeleteOptions>();
  options.all = true;
  // Two channels are checked: the flow writes through writeStderr into err_, while the loading
  // writes to the process's standard error, which has to be captured.
  test_support::CapturedStream err(STDERR_FILENO);
  const Status status = Delete(options, services());
  const std::string logged = err.Finish();
  ASSERT_TRUE(status.ok());
  // An exact comparison: the OpenShift and "Invoking" texts are gone. The warning stays, without
  // the empty line that comes before it when progress is shown.
  EXPECT_EQ(err_,
            "leaving namespace istio-system in place: zorvanctl did not create it (it has no "
            "zorvan.io/created-by annotation); only zorvanctl's own objects in it are deleted\n");
  EXPECT_THAT(logged, ::testing::StartsWith("warning: " + scratch_.Join("overrides.yaml") + ":3:1: "));
  EXPECT_THAT(logged, Not(HasSubstr("Parsing file")));

  err_.clear();
  test_support::CapturedStream err2(STDERR_FILENO);
  const Status encoded = Encode({false, "my-org", ""}, services());
  const Status checked = CheckReady(WithOverrides<CheckReadyOptions>(), services());
  EXPECT_THAT(err2.Finish(), Not(HasSubstr("Parsing file")));
  EXPECT_TRUE(encoded.ok());
  EXPECT_TRUE(checked.ok());
  // The encoded name and the ready sentence are answers to what was asked, so they are written
  // even when quiet.
  EXPECT_EQ(err_, render::OrgScopeEncodedName("my-org") + "\nAll containers are ready.\n");
}

TEST_F(OperationsTest, InitInstallsThePrerequisitesWaitsAndAppliesTheFinalSet) {
  cluster_.installed["OrlanInstalled"] = true;
  cluster_.installed["IsOpenShift"] = true;
  // The names found in cert-manager become the "deployment/..." arguments of the wait.
  cluster_.deploymentNames = {"cert-manager-webhook"};
  auto options = WithOverrides<InitOptions>();
  options.printYaml = true;
  ASSERT_TRUE(Init(options, services()).ok());
  // The order matters: the prerequisites are applied, the cert-manager deployments are waited for,
  // the old install job is removed, and only then does the final set go out. That last apply is
  // server-side and without validation.
  EXPECT_THAT(
      cluster_.calls,
      ElementsAre(kContext, "CertManagerInstalled", "ValidatePlatform my-org", "IsOpenShift",
                  "OrlanInstalled", "Apply dry-run= print=true v=0 validate=true",
                  "OCExec apply dry-run= print=true v=0",
                  "DeleteResource envoyfilters.networking.istio.io istio-system zorvan-envoyfilter dry-run=",
                  "GetDeploymentNames cert-manager",
                  "Wait -n=cert-manager --for=condition=available --timeout=300s "
                  "deployment/cert-manager-webhook dry-run=",
                  "DeleteResource Jobs zorvan-system zorvan-resources-install dry-run=",
                  "ApplyForceServerSide dry-run= print=true v=0 validate=false"));
  // The operators' set is sent twice, first with the prerequisites and again with istiod in the
  // final set.
  EXPECT_THAT(cluster_.manifests, ElementsAre("components-init\n---\noperators-init\n", "scc\n",
                                              "operators-init\n---\nistiod\n"));
  EXPECT_THAT(err_, HasSubstr("\nAll init jobs are complete, proceeding...\n\n"));
}

// The final set is rendered before anything is applied or deleted.
TEST_F(OperationsTest, InitChangesNothingWhenTheFinalSetFailsToRender) {
  cluster_.installed["OrlanInstalled"] = true;
  // A second file in the istiod folder is enough to break the set, as the files of the folder are
  // rendered together. The template that it calls is not defined.
  scratch_.Write("plugins/istiod/broken.yaml", "{{template \"missing\"}}");
  Status status = Init(WithOverrides<InitOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(), HasSubstr("missing"));
  // The calls end with the questions that the rendering depends on; no apply or deletion comes
  // after them.
  EXPECT_THAT(cluster_.calls, ElementsAre(kContext, "CertManagerInstalled", "ValidatePlatform my-org",
                                          "IsOpenShift", "OrlanInstalled"));
  EXPECT_EQ(err_, "");
}

TEST_F(OperationsTest, InitInAClientDryRunSkipsChecksAndWaits) {
  auto options = WithOverrides<InitOptions>();
  options.dryRun = "client";
  ASSERT_TRUE(Init(options, services()).ok());
  // Without a change to the cluster there is nothing to wait for, so the wait, the deletions, the
  // cert-manager check and the platform check are absent. The two questions about the kind of
  // cluster remain, as they decide which sets are rendered.
  EXPECT_THAT(cluster_.calls,
              ElementsAre(kContext, "IsOpenShift", "OrlanInstalled",
                          "Apply dry-run=client print=false v=0 validate=true",
                          "ApplyForceServerSide dry-run=client print=false v=0 validate=false"));
}

TEST_F(OperationsTest, InitGivesUpAfterFiveWaits) {
  cluster_.failures["Wait"] = "timed out";
  Status status = Init(WithOverrides<InitOptions>(), services());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "error waiting for init: timed out");
  // A failed wait is tried again, five times in all. With a timeout of 300 seconds each, init
  // gives up after at most 1500 seconds of waiting in kubectl. The fake lists no deployments here,
  // so the recorded arguments name none.
  EXPECT_EQ(std::count(cluster_.calls.begin(), cluster_.calls.end(),
                       "Wait -n=cert-manager --for=condition=available --timeout=300s dry-run="),
            5);
  // Only the prerequisites were sent; the final set is held back.
  EXPECT_EQ(cluster_.manifests.size(), 1u);
}

TEST_F(OperationsTest, DiagnosticAppliesWithoutValidationAndDeletesWithoutPrinting) {
  auto options = WithOverrides<DiagnosticOptions>();
  options.printYaml = true;
  ASSERT_TRUE(DiagnosticApply(options, services()).ok());
  ASSERT_TRUE(DiagnosticDelete(options, services()).ok());
  // Both flows get the same options. The apply passes printYaml on, the delete records print=false
  // all the same, and only the apply runs the platform check.
  EXPECT_THAT(cluster_.calls,
              ElementsAre(kContext, "ValidatePlatform my-org", "Apply dry-run= print=true v=0 validate=false",
                          kContext, "Delete dry-run= print=false v=0"));
  EXPECT_THAT(cluster_.manifests, ElementsAre("collector\n", "collector\n"));
  EXPECT_EQ(err_,
            "\nInvoking \"kubectl apply\" with diagnostic YAML config...\n\n"
            "\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n");
}

TEST_F(OperationsTest, EncodeNamesTheScopeItIsGiven) {
  // An environment's name is encoded together with its organization, so an env without an org is
  // an error. With neither given, the flow succeeds and writes nothing.
  struct Case {
    std::string org, env, want, error;
  } cases[] = {
      {"my-org", "", render::OrgScopeEncodedName("my-org") + "\n", ""},
      {"my-org", "dev", render::EnvScopeEncodedName("my-org", "dev") + "\n", ""},
      {"", "dev", "", "please provide an org name using --org option"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    err_.clear();
    Status status = Encode({false, c.org, c.env}, services());
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error) << c.org << "/" << c.env;
    EXPECT_EQ(err_, c.want) << c.org << "/" << c.env;
  }
  // The names are computed from the options alone, so encoding works without a cluster.
  EXPECT_TRUE(cluster_.calls.empty());
}

}  // namespace
}  // namespace zorvan::operations

// The example installation's whole life on a simulated cluster, run with the
// built zorvanctl: init, apply, check-ready, one environment, delete and
// delete --all, each step checked through the cluster's own answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Resource names of the example's organization and environments (the
// hashed names zorvanctl derives from demo-org, test and dev).
constexpr char kOrg[] = "demo-org-676dcb3";
// Spelled out rather than computed, so a change in how the names are derived fails the tests; such
// a change would also rename the resources of existing installations.
constexpr char kTestEnv[] = "demo-org-test-aa0cd90";
constexpr char kDevEnv[] = "demo-org-dev-f1ca873";

// Must be present after init and still be there after a plain delete; delete --all has to remove
// them.
const std::vector<std::string> kOperatorDefinitions = {
    "customresourcedefinition.apiextensions.k8s.io/cassandradatareplications.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvandatastores.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvandeployments.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvanenvironments.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvanorganizations.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvanredis.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvanroutes.zorvan.io",
    "customresourcedefinition.apiextensions.k8s.io/zorvantelemetries.zorvan.io",
};
// Definitions that even delete --all must leave. Their number also goes into the exact count of
// definitions at the end of the test.
const std::vector<std::string> kCertManagerDefinitions = {
    "customresourcedefinition.apiextensions.k8s.io/certificates.cert-manager.io",
    "customresourcedefinition.apiextensions.k8s.io/clusterissuers.cert-manager.io",
    "customresourcedefinition.apiextensions.k8s.io/issuers.cert-manager.io",
};
// The kinds that must have no objects after init and again after delete. Their definitions exist
// at both points, so the queries themselves succeed.
const std::vector<std::string> kComponentKinds = {"zorvanorganizations", "zorvanenvironments",
                                                  "zorvandatastores",    "zorvantelemetries",
                                                  "zorvanredis",         "zorvanroutes"};

// One kind of cluster to run the whole test on. The two flags only choose the expectations and the
// options only shape the cluster, so they must be kept in agreement by hand.
struct Variant {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> demo_init_options;
  bool mesh = false;
  bool openshift = false;
};

// Found by GoogleTest through the argument's namespace; without it, a failing test would show the
// raw bytes of the struct.
void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.name;
}

std::string PrintVariant(const ::testing::TestParamInfo<Variant>& info) {
  return info.param.name;
}

// A command that succeeded: status 0, nothing on standard output, and the
// progress texts on standard error.
void ExpectSucceeded(const e2e::ProgramRun& run, const std::vector<std::string>& progress) {
  // These checks are not fatal, so a failing step is reported and the later steps still run.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Each text must occur somewhere in the output; their order is not checked.
  for (const std::string& text : progress) EXPECT_THAT(run.err, HasSubstr(text));
}

// The client's answer lines that follow a progress text.
std::vector<std::string> LinesAfter(const std::string& err, const std::string& marker) {
  const size_t at = err.find(marker);
  // Unlike ApplyAnswers in the certificate tests, this keeps blank lines, so the marker has to
  // include the blank line that follows the progress text.
  return at == std::string::npos ? std::vector<std::string>{"<no " + marker + ">"}
                                 : Lines(err.substr(at + marker.size()));
}

class LifecycleTest : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    // The parameter decides the cluster's platform before zorvanctl first runs.
    const Status started = session_.Start(GetParam().demo_init_options);
    ASSERT_TRUE(started) << started.error().message();
  }

  // Holds after a full apply. The lists are exact, so an extra object fails the check just as a
  // missing one does.
  void ExpectComponentsPresent() {
    EXPECT_THAT(session_.Names("zorvanorganizations", "zorvan"),
                ElementsAre(std::string("zorvanorganization.zorvan.io/") + kOrg));
    // ElementsAre compares in order, and dev sorts before test.
    EXPECT_THAT(session_.Names("zorvanenvironments", "zorvan"),
                ElementsAre(std::string("zorvanenvironment.zorvan.io/") + kDevEnv,
                            std::string("zorvanenvironment.zorvan.io/") + kTestEnv));
    EXPECT_THAT(session_.Names("zorvandatastores", "zorvan"),
                ElementsAre("zorvandatastore.zorvan.io/default"));
    EXPECT_THAT(session_.Names("zorvantelemetries", "zorvan"),
                ElementsAre("zorvantelemetry.zorvan.io/zorvan-telemetry"));
    EXPECT_THAT(session_.Names("zorvanredis", "zorvan"), ElementsAre("zorvanredis.zorvan.io/default"));
    EXPECT_THAT(session_.Names("zorvanroutes", "zorvan"),
                ElementsAre(std::string("zorvanroute.zorvan.io/") + kOrg + "-demo-api",
                            std::string("zorvanroute.zorvan.io/") + kOrg + "-demo-portal"));
    // A sample with secrets at installation, organization and environment level; the cluster holds
    // others too, so this is not an exact list.
    EXPECT_THAT(
        session_.Names("secrets", "zorvan"),
        IsSupersetOf(std::vector<std::string>{"secret/zorvan-datastore-tls", "secret/zorvan-redis-envoy-tls",
                                              std::string("secret/") + kOrg + "-demo-api-tls",
                                              std::string("secret/") + kOrg + "-watcher-svc-account",
                                              std::string("secret/") + kTestEnv + "-runtime-svc-account",
                                              std::string("secret/") + kDevEnv + "-encryption-keys"}));
  }

  // Called after init and again after delete, to show that removing the components leaves what
  // init installed.
  void ExpectOperatorsInstalled() {
    // A superset, since the cluster also has definitions that are not zorvanctl's, such as those
    // of cert-manager.
    EXPECT_THAT(session_.Names("crd"), IsSupersetOf(kOperatorDefinitions));
    EXPECT_THAT(session_.Names("deployments", "zorvan-system"),
                ElementsAre("deployment.apps/zorvan-controller-manager"));
    // Exact, so this check suits only clusters where nobody else has a deployment in istio-system.
    EXPECT_THAT(session_.Names("deployments", "istio-system"), ElementsAre("deployment.apps/zorvan-istiod"));
    EXPECT_THAT(session_.Names("configmaps", "zorvan"), ElementsAre("configmap/zorvan-installation"));
  }

  DemoSession session_;
};

TEST_P(LifecycleTest, InstallsNarrowsAndRemovesTheExampleInstallation) {
  const Variant& variant = GetParam();
  // Taken before the first command and compared at the very end, so that a write by any step in
  // between is noticed.
  const auto bundle_before = TreeContents(BUNDLE_DIR);

  // init: operators, their definitions and the mesh control plane.
  const std::string open_shift = "\nOpenShift platform detected...\n\n";
  // Kept character for character as zorvanctl prints it, because the check looks for the whole
  // text.
  const std::string envoy_filter_removal =
      "\ndeleting an existing envoyfilter before creating new one for supporting orlan upgrade...\n\n";
  const e2e::ProgramRun init = session_.Zorvanctl({"init"});
  ExpectSucceeded(init, {"\nInvoking \"kubectl apply\" with pre-init YAML config...\n\n",
                         "\nAll init jobs are complete, proceeding...\n\n",
                         "\nInvoking \"kubectl apply\" with final init YAML config...\n\n"});
  // Comparing the two truth values checks both ways: the text must appear on OpenShift and must be
  // absent elsewhere.
  EXPECT_EQ(init.err.find(open_shift) != std::string::npos, variant.openshift);
  EXPECT_EQ(init.err.find("\napplying scc for OpenShift...\n\n") != std::string::npos, variant.openshift);
  EXPECT_EQ(init.err.find(envoy_filter_removal) != std::string::npos, variant.mesh);
  ExpectOperatorsInstalled();
  // init must not create components yet. A failed query would give an "error: " entry and so fail
  // here as well.
  for (const std::string& kind : kComponentKinds) EXPECT_THAT(session_.Names(kind, "zorvan"), IsEmpty());
  // On a plain cluster these kinds are not looked up at all.
  if (variant.mesh) {
    EXPECT_THAT(session_.Names("envoyfilters", "istio-system"),
                ElementsAre("envoyfilter.networking.istio.io/zorvan-envoyfilter"));
    EXPECT_THAT(session_.Names("peerauthentications", "zorvan"),
                ElementsAre("peerauthentication.security.istio.io/zorvan-peer-authentication"));
  }
  if (variant.openshift) {
    // Both constraints must be there now, so that the empty list after delete --all means that
    // they were removed.
    EXPECT_THAT(session_.Names("securitycontextconstraints"),
                ElementsAre("securitycontextconstraints.security.openshift.io/zorvan-cassandra-scc",
                            "securitycontextconstraints.security.openshift.io/zorvan-scc"));
  }

  // apply: every component, both environments, both virtual hosts.
  const e2e::ProgramRun apply = session_.Zorvanctl({"apply"});
  ExpectSucceeded(apply, {"\nInvoking \"kubectl apply\" with YAML config...\n\n"});
  // The cleanup of older resources is announced just where the cluster has the mesh's own
  // definitions.
  EXPECT_EQ(apply.err.find("cleansing older ZD's (v1alpha1) istio resources...\n") != std::string::npos,
            variant.mesh);
  ExpectComponentsPresent();

  const e2e::ProgramRun ready = session_.Zorvanctl({"check-ready"});
  EXPECT_EQ(ready.status, 0) << ready.err;
  // This must be the last thing said, so no warning or error may follow it.
  EXPECT_THAT(ready.err, EndsWith("\nAll containers are ready.\n"));

  // diff writes nothing, whatever it finds: everything is as applied, the
  // certificates kept; new certificates would change their secrets, whose
  // values are never shown.
  const auto cluster_before = TreeContents(session_.scratch() / "cluster");
  // Status 0 with empty output means that the organization part matches the cluster.
  const e2e::ProgramRun org_diff = session_.Zorvanctl({"diff", "--org"});
  EXPECT_EQ(org_diff.status, 0) << org_diff.err;
  EXPECT_EQ(org_diff.out, "");
  // The full diff includes the TLS secrets, so an empty result also shows that the certificates
  // were taken from the cluster and not made anew.
  const e2e::ProgramRun full_diff = session_.Zorvanctl({"diff"});
  EXPECT_EQ(full_diff.status, 0) << full_diff.err;
  EXPECT_EQ(full_diff.out, "");
  const e2e::ProgramRun rotating_diff = session_.Zorvanctl({"diff", "--rotate-certificates"});
  // Status 1 reports differences and is not a failure here.
  EXPECT_EQ(rotating_diff.status, 1) << rotating_diff.err;
  // Objects are named by version, kind, namespace and name, joined with dots.
  EXPECT_THAT(rotating_diff.out, HasSubstr("--- LIVE/v1.Secret.zorvan.zorvan-datastore-tls\n"
                                           "+++ MERGED/v1.Secret.zorvan.zorvan-datastore-tls\n"));
  // A changed private key appears as a masked line, which tells that it differs without giving its
  // value.
  EXPECT_THAT(rotating_diff.out, HasSubstr("+  tls.key: '*** (after)'\n"));
  // Compares the cluster's stored files, so even a write that leaves the listed names alone would
  // be seen.
  EXPECT_EQ(TreeContents(session_.scratch() / "cluster"), cluster_before);

  // apply --env test renders the test environment alone: with both
  // environments' resources and one of test's secrets removed by hand, only
  // test's come back.
  ASSERT_EQ(session_.Kubectl({"delete", "zorvanenvironments", kTestEnv, kDevEnv, "-n", "zorvan"}).status, 0);
  // Fatal, since the "created" answer expected for this secret below depends on its being gone.
  ASSERT_EQ(session_.Kubectl({"delete", "secret", std::string(kTestEnv) + "-encryption-keys", "-n", "zorvan"})
                .status,
            0);
  const std::string invoking_apply = "\nInvoking \"kubectl apply\" with YAML config...\n\n";
  const e2e::ProgramRun one_env = session_.Zorvanctl({"apply", "--env", "test"});
  ExpectSucceeded(one_env, {invoking_apply});
  // The complete list in the order sent: three secrets were still there, while the keys and the
  // environment had to be made again. No line for dev or the organization may appear.
  EXPECT_THAT(LinesAfter(one_env.err, invoking_apply),
              ElementsAre(std::string("secret/") + kTestEnv + "-runtime-svc-account unchanged",
                          std::string("secret/") + kTestEnv + "-synchronizer-svc-account unchanged",
                          std::string("secret/") + kTestEnv + "-ridu-svc-account unchanged",
                          std::string("secret/") + kTestEnv + "-encryption-keys created",
                          std::string("zorvanenvironment.zorvan.io/") + kTestEnv + " created"));
  // dev stays deleted, which shows in the cluster itself that the option narrowed the apply.
  EXPECT_THAT(session_.Names("zorvanenvironments", "zorvan"),
              ElementsAre(std::string("zorvanenvironment.zorvan.io/") + kTestEnv));
  // The organization was not part of this apply and must not have been removed by it.
  EXPECT_THAT(session_.Names("zorvanorganizations", "zorvan"),
              ElementsAre(std::string("zorvanorganization.zorvan.io/") + kOrg));

  // delete: the components go, the operators and init's namespace stay.
  const e2e::ProgramRun removed = session_.Zorvanctl({"delete"});
  // The second text is kubectl's own answer, which shows that the deletion reached the cluster.
  ExpectSucceeded(removed, {"\nInvoking \"kubectl delete\" with YAML config...\n\n",
                            std::string("zorvanorganization.zorvan.io \"") + kOrg + "\" deleted\n"});
  for (const std::string& kind : kComponentKinds) EXPECT_THAT(session_.Names(kind, "zorvan"), IsEmpty());
  // Includes the TLS secrets, so certificates do not outlive a plain delete.
  EXPECT_THAT(session_.Names("secrets", "zorvan"), IsEmpty());
  // The same checks as after init, now as proof that delete stops at the components.
  ExpectOperatorsInstalled();

  // delete --all: what init installed goes too; cert-manager and the mesh's
  // own definitions stay.
  ExpectSucceeded(session_.Zorvanctl({"diagnostic", "apply"}), {});
  // The collector was installed just before, so its namespace and cluster role must go as well.
  // The components are already gone, and the command has to succeed without them.
  const e2e::ProgramRun all = session_.Zorvanctl({"delete", "--all"});
  ExpectSucceeded(all, {"\nInvoking \"kubectl delete\" with YAML config...\n\n",
                        "customresourcedefinition.apiextensions.k8s.io \"zorvanroutes.zorvan.io\" deleted\n",
                        "namespace \"zorvan\" deleted\n"});
  // Joined into one text, so the deletion notice must follow the platform notice directly.
  EXPECT_EQ(all.err.find(open_shift + "\ndeleting scc for OpenShift...\n\n") != std::string::npos,
            variant.openshift);
  const std::vector<std::string> definitions = session_.Names("crd");
  EXPECT_THAT(definitions, IsSupersetOf(kCertManagerDefinitions));
  // The superset above would allow leftovers, so the absence of zorvanctl's own definitions is
  // checked separately.
  EXPECT_THAT(definitions, Not(Contains(HasSubstr(".zorvan.io"))));
  // The exact count catches both leftovers and too much deletion: 3 on the plain cluster, and 3 +
  // 9 + 1 = 13 with mesh and OpenShift.
  EXPECT_EQ(definitions.size(),
            kCertManagerDefinitions.size() + (variant.mesh ? 9u : 0u) + (variant.openshift ? 1u : 0u));
  // A namespace still on its way out would be listed here, so the command must not return before
  // they are gone.
  EXPECT_THAT(session_.Names("namespaces"),
              AllOf(Contains("namespace/cert-manager"), Not(Contains("namespace/zorvan")),
                    Not(Contains("namespace/zorvan-system")), Not(Contains("namespace/istio-system")),
                    Not(Contains("namespace/zorvan-diagnostic"))));
  // Cluster-wide objects do not disappear with a namespace, so each kind is looked at on its own.
  EXPECT_THAT(session_.Names("clusterroles"), IsEmpty());
  EXPECT_THAT(session_.Names("clusterrolebindings"), IsEmpty());
  EXPECT_THAT(session_.Names("mutatingwebhookconfigurations"), IsEmpty());
  EXPECT_THAT(session_.Names("validatingwebhookconfigurations"), IsEmpty());
  // cert-manager's deployments must come through the uninstall complete.
  EXPECT_EQ(session_.Names("deployments", "cert-manager").size(), 3u);
  if (variant.openshift) {
    EXPECT_THAT(session_.Names("securitycontextconstraints"), IsEmpty());
  }

  EXPECT_EQ(TreeContents(BUNDLE_DIR), bundle_before) << "zorvanctl wrote into the bundle directory";
}

// Runs the whole test once for each cluster, under names such as
// Clusters/LifecycleTest.InstallsNarrowsAndRemovesTheExampleInstallation/Plain.
INSTANTIATE_TEST_SUITE_P(
    Clusters, LifecycleTest,
    ::testing::Values(Variant{"Plain", {}, false, false},
                      Variant{"MeshAndOpenShift", {"--with-istio", "--openshift"}, true, true}),
    PrintVariant);

// A user who runs their own mesh in istio-system, and made the runtime's
// namespace ahead to hold a secret of theirs, keeps both namespaces and what
// they put there through init, apply and delete --all; the namespaces that
// init created go, and so do zorvanctl's own objects in the user's ones.
TEST(OwnershipLifecycleTest, UninstallLeavesTheUsersNamespaces) {
  DemoSession session;
  const Status started = session.Start({});
  ASSERT_TRUE(started) << started.error().message();
  const std::string users = (session.scratch() / "users.yaml").string();
  // The temporary stream closes at the end of this statement, so the file is fully written before
  // kubectl reads it.
  std::ofstream(users) << "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: istio-system\n---\n"
                          "apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: istiod\n"
                          "  namespace: istio-system\nspec:\n  replicas: 1\n---\n"
                          "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: zorvan\n---\n"
                          "apiVersion: v1\nkind: Secret\nmetadata:\n  name: registry-login\n"
                          "  namespace: zorvan\n";
  // Must happen before init, which then finds both namespaces already there.
  ASSERT_EQ(session.Kubectl({"apply", "-f", users}).status, 0);

  ExpectSucceeded(session.Zorvanctl({"init"}), {});
  ExpectSucceeded(session.Zorvanctl({"apply"}), {});
  // The user's control plane and zorvanctl's run side by side under different names, so neither
  // replaces the other.
  EXPECT_THAT(session.Names("deployments", "istio-system"),
              ElementsAre("deployment.apps/istiod", "deployment.apps/zorvan-istiod"));
  const e2e::ProgramRun all = session.Zorvanctl({"delete", "--all"});
  // Each namespace that is kept is announced. The reason is spelled out in full for the first and
  // only begun for the second.
  ExpectSucceeded(all, {"leaving namespace istio-system in place: zorvanctl did not create it (it has no "
                        "zorvan.io/created-by annotation); only zorvanctl's own objects in it are deleted\n",
                        "leaving namespace zorvan in place: "});
  // A deleted namespace can stay listed as Terminating for a while; without this wait the check
  // below could still find it.
  EXPECT_EQ(session.Kubectl({"wait", "--for=delete", "namespace/zorvan-system", "--timeout=60s"}).status, 0);

  EXPECT_THAT(session.Names("namespaces"),
              AllOf(Contains("namespace/istio-system"), Contains("namespace/zorvan"),
                    Not(Contains("namespace/zorvan-system"))));
  // zorvan-istiod is gone from the shared namespace and the user's istiod is still there.
  EXPECT_THAT(session.Names("deployments", "istio-system"), ElementsAre("deployment.apps/istiod"));
  // Exactly the user's secret: zorvanctl's own must have been deleted one by one, as the namespace
  // around them stays.
  EXPECT_THAT(session.Names("secrets", "zorvan"), ElementsAre("secret/registry-login"));
  // The installation's record that init put into this namespace is gone too.
  EXPECT_THAT(session.Names("configmaps", "zorvan"), IsEmpty());
  EXPECT_THAT(session.Names("clusterroles"), IsEmpty());
  EXPECT_THAT(session.Names("crd"), Not(Contains(HasSubstr(".zorvan.io"))));

  // Running init again does not take the user's namespaces over.
  ExpectSucceeded(session.Zorvanctl({"init"}), {});
  // The annotation marks a namespace as zorvanctl's to delete, so adding it now would make the
  // next delete --all remove the user's namespace.
  EXPECT_THAT(session.Kubectl({"get", "ns", "zorvan", "-o", "json"}).out, Not(HasSubstr("created-by")));
}

TEST(DiagnosticLifecycleTest, InstallsAndRemovesTheCollector) {
  DemoSession session;
  const Status started = session.Start({});
  ASSERT_TRUE(started) << started.error().message();

  // No init comes first: the collector installs on a cluster without the operators.
  ExpectSucceeded(session.Zorvanctl({"diagnostic", "apply"}),
                  {"\nInvoking \"kubectl apply\" with diagnostic YAML config...\n\n"});
  EXPECT_THAT(session.Names("statefulsets", "zorvan-diagnostic"),
              ElementsAre("statefulset.apps/zorvan-diagnostic-collector"));
  EXPECT_THAT(session.Names("secrets", "zorvan-diagnostic"),
              ElementsAre("secret/zorvan-diagnostic-collector-config",
                          "secret/zorvan-diagnostic-collector-svc-account"));
  // Checked as present here so that the empty list after the removal means something.
  EXPECT_THAT(session.Names("clusterroles"),
              ElementsAre("clusterrole.rbac.authorization.k8s.io/zorvan-diagnostic-collector"));

  // zorvanctl marks the namespaces it creates, and by this mark it later tells them from the
  // user's.
  EXPECT_THAT(session.Kubectl({"get", "ns", "zorvan-diagnostic", "-o", "json"}).out,
              HasSubstr("\"zorvan.io/created-by\": \"zorvanctl\""));

  // Only the deletion is asked for here; its completion is waited for further down.
  ExpectSucceeded(session.Zorvanctl({"diagnostic", "delete"}),
                  {"\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n"});
  // As on a real cluster, the namespace is Terminating for a while.
  EXPECT_EQ(session.Kubectl({"get", "ns", "zorvan-diagnostic", "-o", "jsonpath={.status.phase}"}).out,
            "Terminating");
  // The checks below need the namespace to be really gone, and the timeout turns a stuck deletion
  // into a failure.
  EXPECT_EQ(session.Kubectl({"wait", "--for=delete", "namespace/zorvan-diagnostic", "--timeout=60s"}).status,
            0);
  EXPECT_THAT(session.Names("namespaces"), Not(Contains("namespace/zorvan-diagnostic")));
  // The role belongs to no namespace, so it would remain if only the namespace were deleted.
  EXPECT_THAT(session.Names("clusterroles"), IsEmpty());
  EXPECT_THAT(session.Names("clusterrolebindings"), IsEmpty());
}

// The demo cluster is the one context "zorvan-demo" of any configuration
// file: named, it installs as the current one would; another context or a
// missing file fails as kubectl does, before anything is sent.
TEST(ClusterSelectionLifecycleTest, InstallsOnTheNamedContextOnly) {
  DemoSession session;
  const Status started = session.Start({});
  ASSERT_TRUE(started) << started.error().message();
  const std::string config = (session.scratch() / "kube-config").string();
  // A configuration without any contexts is enough here, and the temporary stream has closed it
  // before it is used.
  std::ofstream(config) << "apiVersion: v1\nkind: Config\n";
  const std::vector<std::string> chosen = {"--context=zorvan-demo", "--kubeconfig=" + config};

  // Copied, as the options are added to each command. The order matters: init, then apply, then
  // the check of what was applied.
  for (std::vector<std::string> words : {std::vector<std::string>{"init"}, std::vector<std::string>{"apply"},
                                         std::vector<std::string>{"check-ready", "--wait", "1m"}}) {
    words.insert(words.end(), chosen.begin(), chosen.end());
    ExpectSucceeded(session.Zorvanctl(words), {});
  }
  // Shows that the commands reached this session's cluster and did not merely report success.
  EXPECT_THAT(session.Names("zorvanenvironments", "zorvan"), Not(IsEmpty()));
  // Empties the journal of what the successful commands sent, so that the last check sees the
  // failing ones alone.
  ASSERT_TRUE(session.TakeJournal());

  // A context that the demo cluster does not have: the command must fail instead of falling back
  // to the current one.
  e2e::ProgramRun other = session.Zorvanctl({"apply", "--context=prod-east"});
  EXPECT_EQ(other.status, 1);
  EXPECT_THAT(other.err, HasSubstr("Error in configuration: context was not found for specified context: "
                                   "prod-east\n"));
  // A relative path, taken from the bundle directory in which zorvanctl runs.
  other = session.Zorvanctl({"delete", "--kubeconfig=missing-config"});
  EXPECT_EQ(other.status, 1);
  EXPECT_THAT(other.err, HasSubstr("\nerror: stat missing-config: no such file or directory\nError: "));
  const Result<std::vector<demo::JournalEntry>> sent = session.TakeJournal();
  // Fatal, because the value may be read only when the journal could be.
  ASSERT_TRUE(sent);
  // Neither failing command sent a manifest, so the wrong choice was noticed before anything could
  // change.
  EXPECT_THAT(*sent, IsEmpty());
}

}  // namespace
}  // namespace zorvan::bundle_test

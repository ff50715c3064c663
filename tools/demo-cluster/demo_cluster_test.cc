/*
 * Runs the demo-kubectl program as a child process and compares its exit status, standard output
 * and standard error with the texts expected of kubectl. Each test starts on a newly initialised
 * cluster in a scratch directory of its own. The cluster's state lasts there from one call to the
 * next, so the steps within a test build on each other and their order matters. One test also
 * reads the journal through its library, and the last one drives a whole installation through a
 * script.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "journal.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct Answer {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file, so a wrong path
// shows up only as a mismatch in the expectations.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs demo-kubectl on a scratch cluster; the arguments are fixed texts of
// these tests, written into a shell command line as they are.
class DemoClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/demo-cluster-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    // The state gets a directory below the scratch one, which keeps it apart from the input, out
    // and err files that Run puts beside it.
    state_ = scratch_ / "cluster";
    // When this assertion fails, the test body does not run, so the tests can take an initialised
    // cluster for granted.
    ASSERT_EQ(Run("demo-init").status, 0);
  }
  void TearDown() override { fs::remove_all(scratch_); }

  Answer Run(const std::string& args, const std::string& input = "") {
    // The temporary stream closes at the end of this statement, so the input is completely written
    // before the command reads it. The file is rewritten on each call; without an input argument
    // the client reads an empty file.
    std::ofstream(scratch_ / "input", std::ios::binary) << input;
    // The cd makes relative names in the arguments, such as --kubeconfig=kube-config, resolve
    // inside the scratch directory. The arguments go in unquoted, so a test has to bring its own
    // shell quotes for spaces, braces or parentheses.
    const std::string command = "cd '" + scratch_.string() + "' && ZORVAN_DEMO_CLUSTER='" + state_.string() +
                                "' '" + DEMO_KUBECTL_PATH + "' " + args + " <input >out 2>err";
    const int raw = std::system(command.c_str());
    Answer answer;
    // system returns a wait status, not an exit code. Anything but a normal exit becomes -1, which
    // equals none of the statuses the tests expect.
    answer.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    answer.out = ReadFile(scratch_ / "out");
    answer.err = ReadFile(scratch_ / "err");
    return answer;
  }

  fs::path scratch_;
  fs::path state_;
};

// Defines ZorvanRoute without a schema, so tests that use it are not about field checks. It ends
// with a line feed, as the other manifest constants do, so that "---\n" can be appended directly.
constexpr char kDefinition[] = R"(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  name: zorvanroutes.zorvan.io
spec:
  group: zorvan.io
  names: {kind: ZorvanRoute, plural: zorvanroutes, singular: zorvanroute}
  scope: Namespaced
  versions:
  - {name: v1alpha1, served: true, storage: true}
)";

// Applying this needs both the definition above and the namespace demo to be in the cluster. The
// owner it refers to is not applied by the tests that use it, and they still expect the route to
// be created.
constexpr char kRoute[] = R"(apiVersion: zorvan.io/v1alpha1
kind: ZorvanRoute
metadata:
  name: route-1
  namespace: demo
  ownerReferences:
  - {apiVersion: zorvan.io/v1alpha1, kind: ZorvanOrganization, name: org}
spec:
  hosts: ["api.example.com"]
)";

// The text ends inside the metadata block, so a test can append a line indented by two spaces,
// such as "  labels: {...}", and have it belong to metadata.
constexpr char kNamespace[] = "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: demo\n";

TEST_F(DemoClusterTest, FreshClusterHasCertManager) {
  const Answer crds = Run("get crd");
  EXPECT_EQ(crds.status, 0);
  EXPECT_THAT(crds.out, ::testing::StartsWith("NAME"));
  EXPECT_THAT(crds.out, HasSubstr("CREATED AT\n"));
  for (const char* name :
       {"certificates.cert-manager.io", "clusterissuers.cert-manager.io", "issuers.cert-manager.io"}) {
    // The line feed before and the space after pin the whole name in the first column. Without
    // them "issuers.cert-manager.io" would also be found inside "clusterissuers.cert-manager.io".
    EXPECT_THAT(crds.out, HasSubstr(std::string("\n") + name + " "));
  }
  const Answer deployments = Run("get deployments -n cert-manager -o json");
  const nlohmann::json list = nlohmann::json::parse(deployments.out);
  ASSERT_EQ(list["items"].size(), 3u);
  // Relies on the list order too: "cert-manager" has to come first of the three deployments.
  EXPECT_EQ(list["items"][0]["metadata"]["name"], "cert-manager");
  EXPECT_EQ(
      Run("wait -n=cert-manager --for=condition=available --timeout=300s deployment/cert-manager-webhook")
          .out,
      "deployment.apps/cert-manager-webhook condition met\n");
  EXPECT_EQ(Run("config current-context").out, "zorvan-demo\n");
}

// The one context answers; another, or a configuration file that is not
// there, fails as the real client fails.
TEST_F(DemoClusterTest, KnowsOnlyItsOwnContext) {
  std::ofstream(scratch_ / "kube-config") << "apiVersion: v1\n";
  const Answer own = Run("--context=zorvan-demo --kubeconfig=kube-config get ns cert-manager -o name");
  EXPECT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(own.out, "namespace/cert-manager\n");
  // An empty --context= counts as not given and selects the current context.
  EXPECT_EQ(Run("--context= get ns cert-manager -o name").out, "namespace/cert-manager\n");

  // The wording depends on the verb: get and delete speak of an error in configuration, apply and
  // wait say that the context does not exist. The row with both flags shows that a missing file is
  // reported even when the context would be right.
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"--context=prod get ns",
       "Error in configuration: context was not found for specified context: prod\n"},
      {"--context=prod delete ns x",
       "Error in configuration: context was not found for specified context: prod\n"},
      {"--context=prod apply -f -", "error: context \"prod\" does not exist\n"},
      {"--context=prod wait ns/x --for=delete", "error: context \"prod\" does not exist\n"},
      {"--kubeconfig=missing get ns", "error: stat missing: no such file or directory\n"},
      {"--kubeconfig=missing --context=zorvan-demo apply -f -",
       "error: stat missing: no such file or directory\n"},
      {"--kubeconfig=missing config current-context", "error: current-context is not set\n"},
  };
  for (const Case& c : cases) {
    const Answer refused = Run(c.args);
    EXPECT_EQ(refused.status, 1) << c.args;
    EXPECT_EQ(refused.err, c.err) << c.args;
    // A refused call must leave standard output empty, so that a script reading it does not take
    // part of an answer for a result.
    EXPECT_EQ(refused.out, "") << c.args;
  }
  // The context a file names as current is its answer whatever --context says.
  EXPECT_EQ(Run("--context=prod config current-context").out, "zorvan-demo\n");
}

TEST_F(DemoClusterTest, AppliesGetsAndDeletesCustomResources) {
  // The order in the stream matters: the route needs the definition and the namespace before it.
  // The next test puts the route first and gets it refused.
  const std::string stream = std::string(kNamespace) + "---\n" + kDefinition + "---\n" + kRoute;
  Answer applied = Run("apply -v=0 --timeout=3m -f -", stream);
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out,
            "namespace/demo created\n"
            "customresourcedefinition.apiextensions.k8s.io/zorvanroutes.zorvan.io created\n"
            "zorvanroute.zorvan.io/route-1 created\n");

  EXPECT_EQ(Run("apply -f -", stream).out,
            "namespace/demo unchanged\n"
            "customresourcedefinition.apiextensions.k8s.io/zorvanroutes.zorvan.io unchanged\n"
            "zorvanroute.zorvan.io/route-1 unchanged\n");
  // A server-side apply answers "serverside-applied" even though the stored object already
  // matches, where the client-side apply above said "unchanged".
  EXPECT_EQ(Run("apply --server-side --force-conflicts --validate=false -f -", kRoute).out,
            "zorvanroute.zorvan.io/route-1 serverside-applied\n");
  std::string changed = kRoute;
  // Both host names are 15 characters long, so the replacement covers exactly the old one.
  changed.replace(changed.find("api.example.com"), 15, "www.example.com");
  EXPECT_EQ(Run("apply -f -", changed).out, "zorvanroute.zorvan.io/route-1 configured\n");

  // Asks by the singular name and for one object, which comes back bare. The listing further down
  // uses the plural and gets its object wrapped in "items".
  const Answer one = Run("get zorvanroute -n demo route-1 -o json --ignore-not-found");
  ASSERT_EQ(one.status, 0) << one.err;
  const nlohmann::json route = nlohmann::json::parse(one.out);
  // The manifest has no status; the demo cluster must have added this one itself.
  EXPECT_EQ(route["status"]["state"], "running");
  EXPECT_EQ(route["spec"]["hosts"][0], "www.example.com");

  const nlohmann::json listed = nlohmann::json::parse(Run("get zorvanroutes -n demo -o json").out);
  ASSERT_EQ(listed["items"].size(), 1u);
  EXPECT_EQ(listed["items"][0]["metadata"]["ownerReferences"][0]["kind"], "ZorvanOrganization");

  const Answer deleted = Run("delete --ignore-not-found -v=0 --timeout=3m -f -", kRoute);
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.out, "zorvanroute.zorvan.io \"route-1\" deleted\n");
  // Absence is tolerated silently: nothing is printed for get or for the repeated delete. Only the
  // delete without the flag, further down, reports the missing route.
  EXPECT_EQ(Run("get zorvanroute -n demo route-1 -o json --ignore-not-found").out, "");
  EXPECT_EQ(Run("delete --ignore-not-found -f -", kRoute).out, "");

  const Answer missing = Run("delete -f -", kRoute);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(
      missing.err,
      "Error from server (NotFound): error when deleting \"STDIN\": zorvanroutes.zorvan.io \"route-1\" not "
      "found\n");
}

TEST_F(DemoClusterTest, RefusesKindsWithoutDefinitionAfterApplyingTheRest) {
  // The route comes first and fails, yet the namespace after it is still created. The failure
  // shows in the exit status and not in what happens to the rest of the stream.
  const Answer applied = Run("apply -f -", std::string(kRoute) + "---\n" + kNamespace);
  EXPECT_EQ(applied.status, 1);
  EXPECT_EQ(applied.err,
            "error: resource mapping not found for name: \"route-1\" namespace: \"demo\" from \"STDIN\": no "
            "matches "
            "for kind \"ZorvanRoute\" in version \"zorvan.io/v1alpha1\"\n");
  EXPECT_EQ(applied.out, "namespace/demo created\n");
  // The double quotes are for the shell; the single quotes belong to the template and so appear in
  // the output as well.
  EXPECT_EQ(Run("get ns demo -o \"jsonpath='{.status.phase}'\"").out, "'Active'");
}

TEST_F(DemoClusterTest, DryRunsStoreNothing) {
  struct Case {
    const char* flag;
    const char* answer;
  };
  // Both modes run on the same cluster. The second would answer "unchanged" instead of "created"
  // if the first had stored the namespace.
  for (const Case& c : {Case{"--dry-run=client", "namespace/demo created (dry run)\n"},
                        Case{"--dry-run=server", "namespace/demo created (server dry run)\n"}}) {
    SCOPED_TRACE(c.flag);
    EXPECT_EQ(Run(std::string("apply -f - ") + c.flag, kNamespace).out, c.answer);
    const Answer absent = Run("get ns demo -o \"jsonpath='{.status.phase}'\"");
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "Error from server (NotFound): namespaces \"demo\" not found\n");
  }
}

TEST_F(DemoClusterTest, NamespacedObjectsNeedTheirNamespace) {
  const std::string deployment =
      "apiVersion: apps/v1\nkind: Deployment\nmetadata:\n  name: web\n  namespace: demo\nspec:\n  template:\n"
      "    spec:\n      containers:\n      - {name: web, image: web:1}\n";
  const Answer refused = Run("apply -f -", deployment);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error from server (NotFound): error when creating \"STDIN\": namespaces \"demo\" not found\n");

  ASSERT_EQ(Run("apply -f -", std::string(kNamespace) + "---\n" + deployment).status, 0);
  // Only a deployment was applied, so the pod comes from the demo cluster, with a name built from
  // the deployment's.
  const nlohmann::json pods = nlohmann::json::parse(Run("get pods -n demo -o json").out);
  ASSERT_EQ(pods["items"].size(), 1u);
  EXPECT_THAT(pods["items"][0]["metadata"]["name"].get<std::string>(), ::testing::StartsWith("web-"));
  // The parsed object keeps its keys sorted, so this text appears only if a condition has
  // lastTransitionTime and no key that sorts before it, such as lastProbeTime.
  EXPECT_THAT(pods["items"][0]["status"]["conditions"].dump(), HasSubstr(R"({"lastTransitionTime")"));
  bool containers_ready = false;
  for (const auto& condition : pods["items"][0]["status"]["conditions"]) {
    // The conditions may come in any order; one ContainersReady that is True is enough.
    containers_ready |= condition["type"] == "ContainersReady" && condition["status"] == "True";
  }
  EXPECT_TRUE(containers_ready);
  const nlohmann::json web =
      nlohmann::json::parse(Run("get deployment -n demo web -o json --ignore-not-found").out);
  EXPECT_EQ(web["status"]["conditions"][0]["type"], "Available");
  EXPECT_EQ(web["status"]["conditions"][0]["status"], "True");

  // Deleting the namespace takes its contents along, after it was
  // Terminating for a while (one call of the client), in which it refuses
  // new objects.
  EXPECT_EQ(Run("delete ns demo --ignore-not-found").out, "namespace \"demo\" deleted\n");
  // This apply is the one call during which the namespace is still Terminating. It is refused and
  // uses that phase up, so the get after it no longer finds the namespace.
  const Answer too_late =
      Run("apply -f -", "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: late\n  namespace: demo\n");
  EXPECT_EQ(too_late.status, 1);
  EXPECT_EQ(too_late.err,
            "Error from server (Forbidden): error when creating \"STDIN\": configmaps \"late\" is forbidden: "
            "unable to create new content in namespace demo because it is being terminated\n");
  EXPECT_EQ(Run("get ns demo -o name").status, 1);
  // Listing a namespace that is gone is not checked for an error here, only for the absence of the
  // deployment that was deleted with it.
  EXPECT_EQ(Run("get deployments -n demo -o json").out.find("\"web\""), std::string::npos);
  ASSERT_EQ(Run("apply -f -", kNamespace).status, 0);
  EXPECT_EQ(Run("delete ns demo").status, 0);
  // Here the get itself is the first call after the deletion, so it sees the phase that the
  // refused apply saw before.
  EXPECT_EQ(Run("get ns demo -o \"jsonpath={.status.phase}\"").out, "Terminating");

  // Waiting for the deletion lets it finish at once.
  ASSERT_EQ(Run("apply -f -", kNamespace).status, 0);
  EXPECT_EQ(Run("delete ns demo").status, 0);
  // Without the wait, the next get would be the first call after the deletion and would still find
  // the namespace, as shown just above.
  EXPECT_EQ(Run("wait --for=delete namespace/demo --timeout=60s").out, "namespace/demo condition met\n");
  EXPECT_EQ(Run("get ns demo -o name").status, 1);
  // The deployment went away with the first deletion and was not applied again, so its condition
  // can never be met.
  const Answer timed_out = Run("wait -n demo --for=condition=available deployment/web");
  EXPECT_EQ(timed_out.status, 1);
  EXPECT_EQ(timed_out.err, "error: timed out waiting for the condition on deployments/web\n");
}

TEST_F(DemoClusterTest, NamesFromManifestsStayInsideTheStateDirectory) {
  // Of the three names only "system:demo" is good: a colon is allowed in the name of a
  // ClusterRole, while ".." and a namespace with slashes are not. The good one is still created
  // between the two refusals.
  const Answer applied =
      Run("apply -f -",
          "apiVersion: rbac.authorization.k8s.io/v1\nkind: ClusterRole\nmetadata:\n"
          "  name: \"..\"\n---\n"
          "apiVersion: rbac.authorization.k8s.io/v1\nkind: ClusterRole\nmetadata:\n"
          "  name: \"system:demo\"\n---\n"
          "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: x\n  namespace: ../../escape\n");
  EXPECT_EQ(applied.status, 1);
  EXPECT_EQ(applied.out, "clusterrole.rbac.authorization.k8s.io/system:demo created\n");
  EXPECT_THAT(applied.err, HasSubstr("The ClusterRole \"..\" is invalid"));
  EXPECT_THAT(applied.err, HasSubstr("metadata.namespace: Invalid value: \"../../escape\""));
  // The walk covers the whole scratch directory and not only state_, so a file that landed beside
  // the state would be noticed too.
  for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
    EXPECT_THAT(entry.path().string(), Not(HasSubstr("escape")));
  }
}

TEST_F(DemoClusterTest, EmptyDocumentsAreSkipped) {
  // Streams joined from several template sets carry empty documents.
  const Answer applied =
      Run("apply -f -", std::string("\n---\n---\n") + kNamespace + "---\n# only a comment\n---\n");
  // A document that holds only a comment counts as empty as well. The empty ones are passed over
  // because one real object remains; a stream of nothing else is an error for apply.
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, "namespace/demo created\n");
}

TEST_F(DemoClusterTest, BrokenStreamAppliesNothing) {
  // The first document is good and would be created by itself. Parsing covers the whole stream
  // before anything is applied, so it must not appear, unlike in a stream where one object is
  // merely refused.
  const Answer applied = Run("apply -f -", std::string(kNamespace) + "---\nkind: [unclosed\n");
  EXPECT_EQ(applied.status, 1);
  EXPECT_THAT(applied.err,
              ::testing::StartsWith("error: error parsing STDIN: error converting YAML to JSON: yaml: line"));
  EXPECT_EQ(applied.out, "");
  EXPECT_EQ(Run("get ns demo -o \"jsonpath='{.status.phase}'\"").status, 1);
}

TEST_F(DemoClusterTest, RefusesWhatTheRealClientRefuses) {
  struct Case {
    std::string args;
    std::string input;
    std::string err;
  };
  // The rows mix two kinds of refusal. Flag parsing gives "Error:" with a second line that points
  // to the help, while rules about combinations and contents give a single "error:" line. "300"
  // fails as a --timeout for want of a unit, and "3x" because the unit is unknown.
  const std::vector<Case> cases = {
      {"delete --validate=false -f -", "",
       "Error: unknown flag: --validate\nSee 'kubectl delete --help' for usage.\n"},
      {"apply --force-conflicts -f -", kNamespace,
       "error: --force-conflicts only works with --server-side\n"},
      {"apply --server-side --dry-run=client -f -", kNamespace,
       "error: --dry-run=client doesn't work with --server-side (did you mean --dry-run=server instead?)\n"},
      {"wait --for=available deployment/cert-manager -n cert-manager", "",
       "error: unrecognized condition: \"available\"\n"},
      {"wait --for=condition=available --timeout=300 deployment/cert-manager", "",
       "Error: invalid argument \"300\" for \"--timeout\" flag: time: missing unit in duration \"300\"\n"
       "See 'kubectl wait --help' for usage.\n"},
      {"apply --timeout=3x -f -", kNamespace,
       "Error: invalid argument \"3x\" for \"--timeout\" flag: time: unknown unit \"x\" in duration \"3x\"\n"
       "See 'kubectl apply --help' for usage.\n"},
      {"apply -f -", "", "error: no objects passed to apply\n"},
      {"apply -f -", "\n---\n# nothing\n---\n", "error: no objects passed to apply\n"},
      {"apply -f -", std::string(kNamespace) + "---apiVersion: v1\nkind: Namespace\nmetadata:\n  name: b\n",
       "error: error parsing STDIN: invalid Yaml document separator: apiVersion: v1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Answer answer = Run(c.args, c.input);
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(answer.err, c.err);
    EXPECT_EQ(answer.out, "");
  }
  // The last row's stream, whose separator runs into the next document, must not have stored its
  // second namespace.
  EXPECT_EQ(Run("get ns b -o name").status, 1);
  // What the real client accepts goes through.
  EXPECT_EQ(Run("apply --server-side --force-conflicts --timeout=1m30s -f -", kNamespace).status, 0);
  // The request time-out of any verb, as kubectl spells it.
  for (const char* timeout :
       {"--request-timeout=60s", "--request-timeout=5", "--request-timeout 1m30s", "--request-timeout="}) {
    // The flag stands before the verb here, so these calls also show that the verb is found
    // wherever the flags are. A plain 5 is fine for this flag, though --timeout would refuse it.
    EXPECT_EQ(Run(std::string(timeout) + " get ns -o name").status, 0) << timeout;
  }
  // "-5" is neither all digits nor a duration with a unit, and "5x" has an unknown unit. The last
  // form passes the value as a separate argument.
  for (const char* timeout : {"--request-timeout=soon", "--request-timeout=-5", "--request-timeout 5x"}) {
    const Answer refused = Run(std::string(timeout) + " get ns -o name");
    EXPECT_NE(refused.status, 0) << timeout;
    EXPECT_THAT(refused.err, testing::HasSubstr("Invalid timeout value")) << timeout;
  }
  // Zero is the one duration that needs no unit. An empty stream is a success for delete, while
  // apply calls it an error.
  const Answer nothing = Run("delete --ignore-not-found --timeout=0 -f -", "");
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.out, "No resources found\n");
}

// What zorvanctl asks before and after it creates namespaces: several
// objects of several types in one get, and an annotation that a later apply
// keeps.
TEST_F(DemoClusterTest, GetsObjectsOfSeveralTypesAndKeepsAnnotations) {
  ASSERT_EQ(Run("apply -f -", kNamespace).status, 0);
  // The second object is named by kind, version and group, and does not exist. With
  // --ignore-not-found it drops out of the answer, which stays a List although only one object is
  // left.
  const std::string query =
      "get Namespace/demo CustomResourceDefinition.v1.apiextensions.k8s.io/x.zorvan.io --ignore-not-found -o "
      "json";
  Answer found = Run(query);
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_THAT(found.out, HasSubstr("\"kind\": \"List\""));
  EXPECT_THAT(found.out, HasSubstr("\"name\": \"demo\""));
  // When none of the objects exists, the answer is empty text and not a List without items, so a
  // caller must be ready for output that is not JSON.
  EXPECT_EQ(
      Run("get Namespace/gone ClusterRole.v1.rbac.authorization.k8s.io/x --ignore-not-found -o json").out,
      "");
  const Answer missing = Run("get Namespace/gone Namespace/demo -o json");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error from server (NotFound): namespaces \"gone\" not found\n");

  const Answer annotated = Run("annotate Namespace/demo zorvan.io/created-by=zorvanctl --overwrite");
  EXPECT_EQ(annotated.status, 0) << annotated.err;
  EXPECT_EQ(annotated.out, "namespace/demo annotated\n");
  // The manifest says nothing about annotations, and the apply must leave the one set above alone.
  ASSERT_EQ(Run("apply --server-side -f -", kNamespace).status, 0);
  EXPECT_THAT(Run(query).out, HasSubstr("\"zorvan.io/created-by\": \"zorvanctl\""));
  // Uses the form with type and name as two words. The refusal comes from the differing value, and
  // its message quotes the value already stored.
  const Answer refused = Run("annotate namespace demo zorvan.io/created-by=someone");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "error: --overwrite is false but found the following declared annotation(s): "
            "'zorvan.io/created-by' already has a value (zorvanctl)\n");
  EXPECT_EQ(Run("annotate Namespace/gone a=b").err,
            "Error from server (NotFound): namespaces \"gone\" not found\n");
}

TEST_F(DemoClusterTest, DiffComparesStoredObjectsWithWhatApplyWouldStore) {
  const std::string secret =
      "apiVersion: v1\nkind: Secret\nmetadata: {name: s, namespace: demo}\ndata: {a: YQ==, b: Yg==}\n";
  ASSERT_EQ(Run("apply -f -", std::string(kNamespace) + "---\n" + secret).status, 0);
  // Read back from the cluster because the time is not known beforehand; the expected diff below
  // is built around it.
  const std::string stored_at = Run("get ns demo -o \"jsonpath={.metadata.creationTimestamp}\"").out;

  Answer same = Run("diff -v=0 -f -", std::string(kNamespace) + "---\n" + secret);
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");

  // Files in the order of their names; the stored creation time is kept;
  // secret values never show.
  const std::string labelled = std::string(kNamespace) + "  labels: {tier: \"1\"}\n";
  // One key of each sort: a stays the same, b changes and c is new. They become '***', the pair
  // marked before and after, and '***' on an added line.
  const std::string changed_secret =
      "apiVersion: v1\nkind: Secret\nmetadata: {name: s, namespace: demo}\ndata: {a: YQ==, b: Yw==, c: "
      "Yw==}\n";
  // The secret is first in the stream, but the namespace is first in the output, since
  // "v1.Namespace..demo" sorts before "v1.Secret.demo.s". The two dots enclose the empty namespace
  // of a cluster-wide object.
  const Answer changed = Run("diff -f -", changed_secret + "---\n" + labelled);
  EXPECT_EQ(changed.status, 1) << changed.err;
  EXPECT_EQ(changed.err, "");
  // Three unchanged lines surround a change where there are that many. In the namespace, three
  // stand before the labels and only "name" after them, so the hunk has 4 old lines and 4 + 2 = 6
  // new ones. In the secret, 3 + 1 + 3 = 7 old lines face 3 + 2 + 3 = 8 new ones.
  EXPECT_EQ(changed.out,
            "diff -u -N LIVE/v1.Namespace..demo MERGED/v1.Namespace..demo\n"
            "--- LIVE/v1.Namespace..demo\n"
            "+++ MERGED/v1.Namespace..demo\n"
            "@@ -2,4 +2,6 @@\n"
            " kind: Namespace\n"
            " metadata:\n"
            "   creationTimestamp: \"" +
                stored_at +
                "\"\n"
                "+  labels:\n"
                "+    tier: \"1\"\n"
                "   name: demo\n"
                "diff -u -N LIVE/v1.Secret.demo.s MERGED/v1.Secret.demo.s\n"
                "--- LIVE/v1.Secret.demo.s\n"
                "+++ MERGED/v1.Secret.demo.s\n"
                "@@ -1,7 +1,8 @@\n"
                " apiVersion: v1\n"
                " data:\n"
                "   a: '***'\n"
                "-  b: '*** (before)'\n"
                "+  b: '*** (after)'\n"
                "+  c: '***'\n"
                " kind: Secret\n"
                " metadata:\n"
                "   creationTimestamp: \"" +
                stored_at + "\"\n");
  // Nothing was written.
  EXPECT_EQ(Run("get ns demo -o \"jsonpath={.metadata.labels}\"").out, "");
  // The original secret still counts as unchanged, so the diff did not store the changed one
  // either.
  EXPECT_EQ(Run("apply -f -", secret).out, "secret/s unchanged\n");

  // A new object is all added lines, without a creation time yet.
  const Answer created = Run("diff -f -",
                             "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: c\n"
                             "  namespace: demo\ndata:\n  text: |\n    one\n    two\n");
  EXPECT_EQ(created.status, 1) << created.err;
  // There is no stored side, so the old range is 0,0 and the new one counts the nine lines of the
  // object. The text value keeps its block form instead of becoming one quoted line.
  EXPECT_EQ(created.out,
            "diff -u -N LIVE/v1.ConfigMap.demo.c MERGED/v1.ConfigMap.demo.c\n"
            "--- LIVE/v1.ConfigMap.demo.c\n"
            "+++ MERGED/v1.ConfigMap.demo.c\n"
            "@@ -0,0 +1,9 @@\n"
            "+apiVersion: v1\n"
            "+data:\n"
            "+  text: |\n"
            "+    one\n"
            "+    two\n"
            "+kind: ConfigMap\n"
            "+metadata:\n"
            "+  name: c\n"
            "+  namespace: demo\n");
}

TEST_F(DemoClusterTest, DiffRefusesWhatTheRealClientRefuses) {
  struct Case {
    std::string args;
    std::string input;
    std::string err;
  };
  // Failures of diff exit with 2 because 1 already means that differences were found. Its usage
  // message also differs from that of the other verbs, with "error:" in lower case and "diff -h"
  // in the hint.
  const std::vector<Case> cases = {
      {"diff --dry-run=client -f -", kNamespace,
       "error: unknown flag: --dry-run\nSee 'kubectl diff -h' for help and examples\n"},
      {"diff --validate=true -f -", kNamespace,
       "error: unknown flag: --validate\nSee 'kubectl diff -h' for help and examples\n"},
      {"diff --timeout=3m -f -", kNamespace,
       "error: unknown flag: --timeout\nSee 'kubectl diff -h' for help and examples\n"},
      {"diff --server-side=maybe -f -", kNamespace,
       "error: invalid argument \"maybe\" for \"--server-side\" flag: strconv.ParseBool: parsing \"maybe\": "
       "invalid syntax\nSee 'kubectl diff -h' for help and examples\n"},
      {"diff --force-conflicts -f -", kNamespace, "error: --force-conflicts only works with --server-side\n"},
      {"diff", kNamespace, "error: must specify one of -f and -k\n"},
      {"diff -f -", "apiVersion: v1\nkind: ConfigMap\nmetadata: {name: c, namespace: absent}\n",
       "Error from server (NotFound): error when creating \"STDIN\": namespaces \"absent\" not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Answer answer = Run(c.args, c.input);
    EXPECT_EQ(answer.status, 2);
    EXPECT_EQ(answer.err, c.err);
    EXPECT_EQ(answer.out, "");
  }
  const Answer broken = Run("diff -f -", "kind: [\n");
  EXPECT_EQ(broken.status, 2);
  EXPECT_THAT(broken.err, ::testing::StartsWith("error: error parsing STDIN: "));
  // Exit status 1 is a success here: the flags are accepted together, and the namespace that the
  // fresh cluster lacks is a difference.
  EXPECT_EQ(Run("diff --server-side --force-conflicts -f -", kNamespace).status, 1);
  // With no objects there is nothing to compare, so diff reports no change, where apply would fail
  // on the same input.
  EXPECT_EQ(Run("diff -f -", "").status, 0);
}

// The labels go inside a flow mapping, so an empty string gives an object with no labels. The data
// is the same for each secret, so applying one again with equal labels changes nothing.
std::string Secret(const std::string& name, const std::string& labels) {
  return "apiVersion: v1\nkind: Secret\nmetadata:\n  name: " + name + "\n  namespace: demo\n  labels: {" +
         labels + "}\ndata: {key: c2VjcmV0}\n";
}

// apply --prune with a selector and an allow-list, diff --prune and get -l,
// as the client does them.
TEST_F(DemoClusterTest, PrunesWhatTheSelectorOwnsAndTheApplyNoLongerHolds) {
  ASSERT_EQ(Run("apply -f -", kNamespace).status, 0);
  const std::string config =
      "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: e\n  namespace: demo\n"
      "  labels: {app: x, team: t}\n";
  // The five objects separate the conditions for pruning: a and b match the selector used below, c
  // belongs to another team, d has no labels, and e has matching labels but is a ConfigMap.
  ASSERT_EQ(
      Run("apply -f -", Secret("a", "app: x, team: t") + "---\n" + Secret("b", "app: x, team: t") + "---\n" +
                            Secret("c", "app: x, team: other") + "---\n" + Secret("d", "") + "---\n" + config)
          .status,
      0);

  const Answer listed = Run("get secret,configmap -n demo -l team=t -o json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::vector<std::string> names;
  const nlohmann::json list = nlohmann::json::parse(listed.out);
  for (const auto& item : list["items"]) names.push_back(item["metadata"]["name"]);
  // Secrets come before the ConfigMap, in the order in which the types were asked for, and by name
  // within a type.
  EXPECT_THAT(names, ::testing::ElementsAre("a", "b", "e"));
  // The comma joins requirements that must hold together. Secret d fails the first because it has
  // no team label at all. The single quotes keep the shell away from the parentheses and the
  // exclamation mark.
  EXPECT_EQ(Run("get secrets -n demo -l 'team in (t,other),app!=y' -o name").out,
            "secret/a\nsecret/b\nsecret/c\n");

  // "core" stands for the group of v1 objects, which has no name of its own; it has to be written
  // out so that the entry has its three parts.
  const std::string prune = "--prune -l app=x,team=t --prune-allowlist=core/v1/Secret -f -";
  // The stream holds only a, so b is what pruning would remove, shown as a diff to nothing. c is
  // spared by the selector and e by the allow-list, and the removed secret's value is still
  // masked.
  const Answer diff = Run("diff " + prune, Secret("a", "app: x, team: t"));
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_THAT(diff.out, HasSubstr("diff -u -N LIVE/v1.Secret.demo.b MERGED/v1.Secret.demo.b\n"));
  EXPECT_THAT(diff.out, HasSubstr("-  key: '***'\n"));
  EXPECT_THAT(diff.out, Not(HasSubstr("c2VjcmV0")));
  EXPECT_THAT(diff.out, Not(HasSubstr(".demo.c")));
  EXPECT_THAT(diff.out, Not(HasSubstr(".demo.e")));

  const Answer dryRun = Run("apply --dry-run=server " + prune, Secret("a", "app: x, team: t"));
  EXPECT_EQ(dryRun.status, 0) << dryRun.err;
  EXPECT_EQ(dryRun.out, "secret/a unchanged (server dry run)\nsecret/b pruned (server dry run)\n");
  // The dry run announced the pruning of b but must have left it in place for the real run that
  // follows.
  EXPECT_EQ(Run("get secret b -n demo -o name").out, "secret/b\n");

  // A document that the selector does not match is not applied.
  const Answer applied =
      Run("apply " + prune, Secret("a", "app: x, team: t") + "---\n" + Secret("f", "app: x"));
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_EQ(applied.out, "secret/a unchanged\nsecret/b pruned\n");
  // b was pruned, and f was never stored because it lacks the team label. c and d remain although
  // the stream does not hold them, since the selector does not match them.
  EXPECT_EQ(Run("get secrets -n demo -o name").out, "secret/a\nsecret/c\nsecret/d\n");
  EXPECT_EQ(Run("get configmap e -n demo -o name").out, "configmap/e\n");
  // The selector filters out the only document, which leaves the same situation as an empty
  // stream.
  EXPECT_EQ(Run("apply " + prune, Secret("f", "app: x")).err, "error: no objects passed to apply\n");

  // A kind that the cluster does not serve fails the pruning, after the apply.
  const Answer unserved = Run("apply --prune -l app=x --prune-allowlist=zorvan.io/v1alpha1/ZorvanRoute -f -",
                              Secret("a", "app: x, team: t"));
  EXPECT_EQ(unserved.status, 1);
  // The apply has already answered when the pruning fails, so its line stays on standard output
  // beside the error.
  EXPECT_EQ(unserved.out, "secret/a unchanged\n");
  EXPECT_THAT(unserved.err,
              HasSubstr("no matches for kind \"ZorvanRoute\" in version \"zorvan.io/v1alpha1\""));

  // The status is part of each row because the same mistake exits with 1 under apply and with 2
  // under diff.
  struct Case {
    std::string args;
    int status;
    std::string err;
  };
  const std::vector<Case> refused = {
      {"apply --prune -f -", 1,
       "error: all resources selected for prune without explicitly passing --all. To prune all resources, "
       "pass "
       "the --all flag. If you did not mean to prune all resources, specify a label selector\n"},
      {"apply --prune --all -l app=x -f -", 1, "error: cannot set --all and --selector at the same time\n"},
      {"apply --prune -l app=x --prune-allowlist=Secret -f -", 1,
       "error: invalid GroupVersionKind format: Secret, please follow <group/version/kind>\n"},
      {"diff --prune -l app=x --prune-allowlist=v1/Secret -f -", 2,
       "error: invalid GroupVersionKind format: v1/Secret, please follow <group/version/kind>\n"},
      {"apply -l =b -f -", 1,
       "error: the provided selector \"=b\" is not valid: found '=b', expected: identifier\n"},
      {"get secrets -n demo -l 'a in b'", 1,
       "error: the provided selector \"a in b\" is not valid: found 'a in b', expected: identifier\n"},
      {"delete --prune -f -", 1, "Error: unknown flag: --prune\nSee 'kubectl delete --help' for usage.\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.args);
    const Answer answer = Run(c.args, Secret("a", "app: x"));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.err, c.err);
  }
}

TEST_F(DemoClusterTest, RepeatedKeyKeepsItsLastValue) {
  // The repeated key is accepted and not treated as a broken stream; the later "two" replaces
  // "one".
  ASSERT_EQ(Run("apply -f -", std::string(kNamespace) + "  labels: {tier: one, tier: two}\n").status, 0);
  EXPECT_EQ(Run("get ns demo -o \"jsonpath={.metadata.labels.tier}\"").out, "two");
}

TEST_F(DemoClusterTest, CustomResourcesMeetTheirSchema) {
  // Each property exercises one rule of the schema: a required number with a minimum, a fixed set
  // of values, a pattern, a value that is an integer or a string, a map of strings, and an object
  // that may hold unknown fields.
  constexpr char kStrictDefinition[] = R"(apiVersion: apiextensions.k8s.io/v1
kind: CustomResourceDefinition
metadata:
  name: zorvanredis.zorvan.io
spec:
  group: zorvan.io
  names: {kind: ZorvanRedis, plural: zorvanredis}
  scope: Namespaced
  versions:
  - name: v1alpha1
    served: true
    storage: true
    schema:
      openAPIV3Schema:
        type: object
        properties:
          spec:
            type: object
            required: [replicas]
            properties:
              replicas: {type: integer, minimum: 1}
              policy: {type: string, enum: [Always, Never]}
              name: {type: string, pattern: '^[a-z]+$'}
              cpu: {x-kubernetes-int-or-string: true, anyOf: [{type: integer}, {type: string}]}
              labels: {type: object, additionalProperties: {type: string}}
              extra: {type: object, x-kubernetes-preserve-unknown-fields: true}
)";
  ASSERT_EQ(Run("apply -f -", std::string(kNamespace) + "---\n" + kStrictDefinition).status, 0);
  // The text stops after metadata at the top level, so each case can append its own spec line.
  const std::string head =
      "apiVersion: zorvan.io/v1alpha1\nkind: ZorvanRedis\nmetadata: {name: r, namespace: demo}\n";
  struct Case {
    std::string spec;
    std::string err;  // empty: accepted
  };
  // An unknown field is a decoding error, while a bad value makes the object invalid. A single
  // violation stands by itself, as with the quoted "2"; two of them are joined inside brackets, as
  // with 0 replicas and an unsupported policy. Under "extra", which preserves unknown fields, the
  // undeclared "any" is accepted.
  const std::vector<Case> cases = {
      {"spec: {replicas: 2, policy: Never, name: abc, cpu: 500m, labels: {a: b}, extra: {any: [1]}}", ""},
      {"spec: {replicas: 2, replcas: 3}",
       "Error from server (BadRequest): error when creating \"STDIN\": ZorvanRedis in version \"v1alpha1\" "
       "cannot "
       "be handled as a ZorvanRedis: strict decoding error: unknown field \"spec.replcas\"\n"},
      {"spec: {replicas: \"2\"}",
       "The ZorvanRedis \"r\" is invalid: spec.replicas: Invalid value: \"string\": spec.replicas in body "
       "must be "
       "of type integer: \"string\"\n"},
      {"spec: {replicas: 0, policy: Sometimes}",
       "The ZorvanRedis \"r\" is invalid: [spec.policy: Unsupported value: \"Sometimes\": supported values: "
       "\"Always\", \"Never\", spec.replicas: Invalid value: 0: spec.replicas in body should be greater than "
       "or "
       "equal to 1]\n"},
      {"spec: {name: ABC}",
       "The ZorvanRedis \"r\" is invalid: [spec.replicas: Required value, spec.name: Invalid value: \"ABC\": "
       "spec.name in body should match '^[a-z]+$']\n"},
      // Too long to be matched safely: said, never a crash.
      {"spec: {replicas: 1, name: " + std::string(100000, 'a') + "}",
       "The ZorvanRedis \"r\" is invalid: spec.name: Internal error: longer than 4096 characters, not "
       "matched "
       "against the schema's pattern '^[a-z]+$'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    const Answer answer = Run("apply -f -", head + c.spec + "\n");
    EXPECT_EQ(answer.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(answer.err, c.err);
  }
  // A client-side dry run never reaches the server's checks.
  EXPECT_EQ(Run("apply --dry-run=client -f -", head + "spec: {replcas: 3}\n").status, 0);
}

TEST_F(DemoClusterTest, FreshStartClearsOnlyItsOwnDirectory) {
  ASSERT_EQ(Run("apply -f -", kNamespace).status, 0);
  // A second demo-init on the same state starts over: the namespace is gone afterwards, and the
  // option adds the Istio definitions.
  ASSERT_EQ(Run("demo-init --with-istio").status, 0);
  EXPECT_EQ(Run("get ns demo -o \"jsonpath='{.status.phase}'\"").status, 1);
  EXPECT_THAT(Run("get crd").out, HasSubstr("virtualservices.networking.istio.io"));

  // A directory that holds foreign files but no cluster stands for a mistyped path. demo-init has
  // to fail there and leave the files alone.
  fs::create_directories(scratch_ / "other");
  std::ofstream(scratch_ / "other" / "keep.txt") << "x";
  // Built by hand because Run always points the client at state_.
  const std::string command = "ZORVAN_DEMO_CLUSTER='" + (scratch_ / "other").string() + "' '" +
                              DEMO_KUBECTL_PATH + "' demo-init >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(scratch_ / "other" / "keep.txt"));
}

TEST_F(DemoClusterTest, JournalKeepsEveryReceivedStreamAsItArrived) {
  const fs::path journal = scratch_ / "journal";
  // The variable is set in the test process itself, and the clients started by Run inherit it.
  ASSERT_EQ(setenv(zorvan::demo::kJournalVariable, journal.c_str(), 1), 0);
  const std::string broken = std::string(kNamespace) + "---\nkind: [unclosed\n";
  Run("apply -v=0 --timeout=3m -f -", kNamespace);
  Run("get ns demo -o name");
  // The stream cannot be parsed, and its entry is expected all the same: what counts is what was
  // received, not whether it was applied.
  Run("apply -f -", broken);
  Run("delete --ignore-not-found -f -", kNamespace);
  // Unset before the last apply, which therefore must not be recorded, and so that later tests in
  // this process do not write to a journal.
  ASSERT_EQ(unsetenv(zorvan::demo::kJournalVariable), 0);
  Run("apply -f -", kRoute);

  const zorvan::Result<std::vector<zorvan::demo::JournalEntry>> entries = zorvan::demo::ReadJournal(journal);
  ASSERT_TRUE(entries) << entries.error().message();
  // Three of the five calls count: two applies and the delete. The get received no manifest, and
  // the last apply ran without the journal.
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[0].command_line, "kubectl apply -v=0 --timeout=3m -f -");
  EXPECT_EQ((*entries)[0].stream, kNamespace);
  EXPECT_EQ((*entries)[1].stream, broken);
  EXPECT_EQ((*entries)[2].command_line, "kubectl delete --ignore-not-found -f -");
  EXPECT_EQ((*entries)[2].stream, kNamespace);
  EXPECT_TRUE(fs::exists(journal / "0003.yaml"));

  // A journal directory that does not exist reads as an empty journal and not as an error.
  const auto nothing = zorvan::demo::ReadJournal(scratch_ / "no-journal");
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

}  // namespace

// The bundle and the stand-in together: zorvanctl installs the example
// installation on a fresh demo cluster and finds it ready.
TEST_F(DemoClusterTest, ZorvanctlInstallsTheExampleBundle) {
  // The first round runs without options, the second with both. Each gets its own state directory,
  // named by the length of the options: flow0 and flow24. The log file is shared and overwritten,
  // so it always belongs to the current round.
  for (const std::string options : {"", "--with-istio --openshift"}) {
    SCOPED_TRACE(options);
    const fs::path state = scratch_ / ("flow" + std::to_string(options.size()));
    const std::string command = "DEMO_INIT_OPTIONS='" + options + "' '" + DEMO_SCRIPT_PATH + "' '" +
                                ZORVANCTL_PATH + "' '" + DEMO_KUBECTL_PATH + "' '" + state.string() + "' >'" +
                                (scratch_ / "flow.log").string() + "' 2>&1";
    const int raw = std::system(command.c_str());
    const std::string log = ReadFile(scratch_ / "flow.log");
    // The log is attached to the failure, since the script's output would otherwise be lost with
    // the scratch directory.
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    EXPECT_THAT(log, HasSubstr("All containers are ready."));
    EXPECT_THAT(log, Not(HasSubstr("error")));
    for (const char* object :
         {"zorvanorganization.zorvan.io/demo-org-676dcb3",
          "zorvanenvironment.zorvan.io/demo-org-test-aa0cd90",
          "zorvanenvironment.zorvan.io/demo-org-dev-f1ca873", "zorvandatastore.zorvan.io/default",
          "zorvantelemetry.zorvan.io/zorvan-telemetry", "zorvanredis.zorvan.io/default",
          "zorvanroute.zorvan.io/demo-org-676dcb3-demo-api"}) {
      // The line feed ends the match at the end of the name, so a longer name that merely begins
      // the same way does not count.
      EXPECT_THAT(log, HasSubstr(std::string(object) + "\n"));
    }
    // diff finds nothing to change after apply, then the one override
    // changed in a copy.
    EXPECT_THAT(log, HasSubstr("Invoking \"kubectl diff\" with YAML config...\n\nexit status 0\n"));
    EXPECT_THAT(log, HasSubstr("--- LIVE/zorvan.io.v1alpha1.ZorvanOrganization.zorvan.demo-org-676dcb3\n"
                               "+++ MERGED/zorvan.io.v1alpha1.ZorvanOrganization.zorvan.demo-org-676dcb3\n"));
    // The one changed value shows as a removed and an added line; the exit status 1 expected next
    // is that of a diff with differences.
    EXPECT_THAT(log, HasSubstr("-      replicaCountMin: 1\n+      replicaCountMin: 2\n"));
    EXPECT_THAT(log, HasSubstr("exit status 1\n"));
    const bool mesh = !options.empty();
    // Comparing with mesh checks both directions: the object must appear in the round with options
    // and must be absent from the one without them.
    EXPECT_EQ(log.find("envoyfilter.networking.istio.io/zorvan-envoyfilter serverside-applied") !=
                  std::string::npos,
              mesh);
    EXPECT_EQ(
        log.find("securitycontextconstraints.security.openshift.io/zorvan-scc created") != std::string::npos,
        mesh);
  }
}

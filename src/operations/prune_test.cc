/*
 * Tests pruning at two levels against a fake cluster that records its calls. The PruneScopeTest
 * cases build scopes from flags and check the selector text, the kinds and the candidates
 * directly. The PruneFlowTest cases run whole applies and diffs on templates in a scratch
 * directory and check which cluster calls were made and what reached standard error. Expected
 * selectors are built from the same encoding functions that ScopeOf uses, so the tests do not fix
 * how names are encoded.
 */
#include "operations/prune.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "operations/operations.h"
#include "render/encoded_names.h"
#include "support/fake_cluster/fake_cluster_client.h"
#include "support/scratch_directory.h"

namespace zorvan::operations {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// These are initialized from top to bottom, and kOwned reads kOrg, so their order matters. kOwned
// also fixes the order of the common labels: the manager first, then the organization.
const std::string kOrg = render::OrgScopeEncodedName("my-org");
const std::string kDev = render::EnvScopeEncodedName("my-org", "dev");
const std::string kOwned = "app.kubernetes.io/managed-by=zorvanctl,zorvan.io/org=" + kOrg;

config::Config MyOrg() {
  config::Config config;
  config.Org = "my-org";
  return config;
}

// A selection as the flags make it: "org", "all-envs", "datastore",
// "telemetry", "redis", with --env and --settings values.
render::ComponentSelection Chosen(std::initializer_list<std::string_view> flags, std::string env = "",
                                  std::string settings = "") {
  // A flag that matches none of these names is ignored. A misspelt one can therefore leave the
  // selection empty, which ScopeOf reads as every component.
  render::ComponentSelection selection;
  for (std::string_view flag : flags) {
    if (flag == "org") selection.org = true;
    if (flag == "all-envs") selection.allEnvs = true;
    if (flag == "datastore") selection.datastore = true;
    if (flag == "telemetry") selection.telemetry = true;
    if (flag == "redis") selection.redis = true;
  }
  selection.env = std::move(env);
  selection.settings = std::move(settings);
  return selection;
}

// Each case pairs a selection with the exact selector text, so the order of the sets counts too. A
// lone set is written with "=", several with "in (...)". The first case ends with the settings
// groups, so another group in render::SettingsGroups() changes its expected text.
TEST(PruneScopeTest, OneSelectorForWhatTheSelectionRenders) {
  struct Case {
    const char* name;
    render::ComponentSelection selection;
    std::string selector;
  } cases[] = {
      {"everything, init's objects left out", Chosen({}),
       kOwned + ",zorvan.io/set in (organization,environments,datastore,telemetry,redis,virtualhosts)"},
      {"a settings group", Chosen({}, "", "virtualhosts"), kOwned + ",zorvan.io/set=virtualhosts"},
      {"all environments", Chosen({"all-envs"}), kOwned + ",zorvan.io/set=environments"},
      {"one environment", Chosen({}, "dev"), kOwned + ",zorvan.io/set=environments,zorvan.io/env=" + kDev},
      {"an environment leaves the organization out", Chosen({"org"}, "dev"),
       kOwned + ",zorvan.io/set=environments,zorvan.io/env=" + kDev},
      {"all environments and one named", Chosen({"all-envs"}, "dev"), kOwned + ",zorvan.io/set=environments"},
      {"the organization", Chosen({"org"}), kOwned + ",zorvan.io/set=organization"},
      {"several sets", Chosen({"org", "datastore", "redis"}),
       kOwned + ",zorvan.io/set in (organization,datastore,redis)"},
      {"a settings group alone, whatever else", Chosen({"org", "datastore"}, "", "virtualhosts"),
       kOwned + ",zorvan.io/set=virtualhosts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no documents given, the label check has nothing to refuse and the outcome depends on
    // the scope alone.
    auto prune = KubectlPruning(ScopeOf(c.selection, MyOrg()), {});
    ASSERT_TRUE(prune.ok()) << prune.error().message();
    EXPECT_EQ(prune->selector, c.selector);
  }
  // One environment among other sets cannot be said by one selector.
  auto mixed = KubectlPruning(ScopeOf(Chosen({"telemetry"}, "dev"), MyOrg()), {});
  // The scope holds two selectors here, and the one for dev has both a set and an env label of its
  // own, which SelectorText cannot fold into a list of sets.
  ASSERT_FALSE(mixed.ok());
  EXPECT_THAT(mixed.error().message(), HasSubstr("--prune with --env cannot take"));
}

// Every object made here lies in the namespace "zorvan", so a stream of them makes PruneCandidates
// look in that one place.
ManifestObject Object(std::string apiVersion, std::string kind, std::string name, Labels labels) {
  return {std::move(apiVersion), std::move(kind), std::move(name), "zorvan", std::move(labels)};
}

// The label keys are spelled out instead of taken from the constants in prune.h, so changing a
// constant by mistake makes these tests fail.
Labels OwnedLabels(std::string set, std::string org = kOrg) {
  return {{"app.kubernetes.io/managed-by", "zorvanctl"},
          {"zorvan.io/org", std::move(org)},
          {"zorvan.io/set", std::move(set)}};
}

// The stream adds one new kind, Deployment, and one the bundle already has, Secret, which must
// still be listed once. Sorting by apiVersion puts "apps/v1" ahead of the core kinds, although
// core is written "core/v1" in the result.
TEST(PruneScopeTest, KindsAreTheBundlesAndTheStreamsOnceEachAndEveryDocumentMustCarryTheLabels) {
  const PruneScope scope = ScopeOf(Chosen({}), MyOrg());
  auto prune = KubectlPruning(scope, {Object("apps/v1", "Deployment", "d", OwnedLabels("telemetry")),
                                      Object("v1", "Secret", "s", OwnedLabels("organization"))});
  ASSERT_TRUE(prune.ok()) << prune.error().message();
  EXPECT_THAT(prune->allowlist,
              ElementsAre("apps/v1/Deployment", "core/v1/ConfigMap", "core/v1/Secret",
                          "zorvan.io/v1alpha1/ZorvanDatastore", "zorvan.io/v1alpha1/ZorvanEnvironment",
                          "zorvan.io/v1alpha1/ZorvanOrganization", "zorvan.io/v1alpha1/ZorvanRedis",
                          "zorvan.io/v1alpha1/ZorvanRoute", "zorvan.io/v1alpha1/ZorvanTelemetry"));

  // kubectl would leave out, unsaid, a document that its selector does not
  // match.
  for (const Labels& labels :
       {Labels{}, OwnedLabels("organization", "other-org-1234567"), OwnedLabels("init"),
        Labels{{"zorvan.io/org", kOrg}, {"zorvan.io/set", "organization"}}}) {
    // The four label sets fail in different ways: no labels at all, another organization, the set
    // "init" that no scope includes, and a missing managed-by label. The Secret ahead of it is
    // properly labelled, which shows that a single bad document refuses the whole stream.
    auto refused = KubectlPruning(scope, {Object("v1", "Secret", "s", OwnedLabels("organization")),
                                          Object("v1", "ConfigMap", "mine", labels)});
    ASSERT_FALSE(refused.ok());
    EXPECT_THAT(refused.error().message(), HasSubstr("--prune: ConfigMap mine lacks the labels " + kOwned));
  }
  // The labels are zorvanctl's and the organization's own, but the set is not the chosen one, and
  // that is enough to refuse.
  auto otherSet =
      KubectlPruning(ScopeOf(Chosen({"org"}), MyOrg()), {Object("v1", "Secret", "s", OwnedLabels("redis"))});
  EXPECT_FALSE(otherSet.ok());
}

// Covers both sides of the filter: an object stays out when it is still rendered or when its
// labels lie outside the scope. It also checks the query that is sent, and that a failing query
// fails the search.
TEST(PruneScopeTest, CandidatesAreTheScopesObjectsThatTheStreamNoLongerHolds) {
  test_support::FakeClusterClient client;
  const auto live = [](std::string apiVersion, std::string kind, std::string name, Labels labels,
                       std::string place = "zorvan") {
    return cluster::LabelledObject{std::move(apiVersion), std::move(kind), std::move(name), std::move(place),
                                   std::move(labels)};
  };
  Labels devLabels = OwnedLabels("environments");
  devLabels.emplace_back("zorvan.io/env", kDev);
  Labels testLabels = OwnedLabels("environments");
  testLabels.emplace_back("zorvan.io/env", render::EnvScopeEncodedName("my-org", "test"));
  // The order matters, because the expectation below picks the dropped objects by index.
  client.labelledObjects = {
      live("v1", "Secret", "test-keys", testLabels),                     // still rendered
      live("v1", "Secret", "dev-keys", devLabels),                       // dropped
      live("zorvan.io/v1beta1", "ZorvanEnvironment", "dev", devLabels),  // dropped, another version
      live("v1", "Secret", "theirs", OwnedLabels("environments", "other-org-1234567")),
      live("v1", "Secret", "datastore", OwnedLabels("datastore")),
  };
  const std::vector<ManifestObject> stream = {Object("v1", "Secret", "test-keys", testLabels)};

  // Of the five objects, "test-keys" is still in the stream, "theirs" has another organization's
  // label and "datastore" belongs to another set. That leaves the two dev objects at index 1 and
  // 2.
  auto all = PruneCandidates(client, ScopeOf(Chosen({"all-envs"}), MyOrg()), stream);
  ASSERT_TRUE(all.ok()) << all.error().message();
  EXPECT_THAT(*all, ElementsAre(client.labelledObjects[1], client.labelledObjects[2]));
  // One namespace in the stream means one call. Its selector is just the common labels, without
  // the set, because PruneCandidates does the narrowing after the answer arrives.
  EXPECT_THAT(client.calls,
              ElementsAre("GetLabelled zorvan ConfigMap,Secret,ZorvanDatastore.v1alpha1.zorvan.io,"
                          "ZorvanEnvironment.v1alpha1.zorvan.io,ZorvanOrganization.v1alpha1.zorvan.io,"
                          "ZorvanRedis.v1alpha1.zorvan.io,ZorvanRoute.v1alpha1.zorvan.io,"
                          "ZorvanTelemetry.v1alpha1.zorvan.io " +
                          kOwned));

  // One environment: another environment's objects are not its own.
  auto test = PruneCandidates(client, ScopeOf(Chosen({}, "test"), MyOrg()), {});
  ASSERT_TRUE(test.ok());
  EXPECT_TRUE(test->empty());

  // Nothing rendered names no namespace to look in.
  client.calls.clear();
  ASSERT_TRUE(PruneCandidates(client, ScopeOf(Chosen({}), MyOrg()), {}).ok());
  EXPECT_TRUE(client.calls.empty());

  // The stream is passed again here because without a namespace there would be no query to fail.
  client.failures["GetLabelled"] = "forbidden";
  EXPECT_FALSE(PruneCandidates(client, ScopeOf(Chosen({}), MyOrg()), stream).ok());
}

TEST(PruneScopeTest, KubectlNames) {
  EXPECT_EQ(KubectlName("v1", "Secret", "s"), "secret/s");
  EXPECT_EQ(KubectlName("zorvan.io/v1alpha1", "ZorvanRoute", "r"), "zorvanroute.zorvan.io/r");
}

// Apply and diff on a template that makes one labelled secret.
class PruneFlowTest : public ::testing::Test {
 protected:
  // The template renders only "keys", while the cluster holds "keys" and "old-keys" with the same
  // labels, so "old-keys" is the one object to prune. The organization label is rendered from the
  // org in overrides.yaml, which has to stay "my-org" to agree with kOrg.
  PruneFlowTest() {
    scratch_.Write("config/values.yaml", "namespace: zorvan\n");
    scratch_.Write("overrides.yaml", "org: my-org\n");
    scratch_.Write(
        "templates/zorvan-organization.yaml",
        "apiVersion: v1\nkind: Secret\nmetadata:\n  name: keys\n  namespace: zorvan\n  labels:\n"
        "    app.kubernetes.io/managed-by: zorvanctl\n    zorvan.io/org: {{ OrgScopeEncodedName .Org }}\n"
        "    zorvan.io/set: organization\n");
    cluster_.labelledObjects = {{"v1", "Secret", "keys", "zorvan", OwnedLabels("organization")},
                                {"v1", "Secret", "old-keys", "zorvan", OwnedLabels("organization")}};
  }

  // The writer captures the fixture and appends to err_, so a test that runs a second command
  // clears err_ first if it looks at the text again.
  Services services() {
    return {cluster_, [](const config::Config&, bool) { return Ok(); },
            [this](std::string_view text) { err_ += text; }, scratch_.path()};
  }

  // Serves any options type that has overridesPath and selection, which lets the apply and diff
  // tests share one setup.
  template <typename Options>
  Options WithOverrides() {
    Options options;
    options.overridesPath = scratch_.Join("overrides.yaml");
    options.selection.org = true;
    return options;
  }

  // Keeps the calls that matter for pruning and cuts each at its first space, so arguments play no
  // part. The prefixes also let ApplyPruning and DiffPruning through; other calls are left out.
  std::vector<std::string> ClusterCalls() const {
    std::vector<std::string> calls;
    for (const std::string& call : cluster_.calls) {
      if (call.starts_with("Apply") || call.starts_with("Diff") || call.starts_with("GetLabelled")) {
        calls.push_back(call.substr(0, call.find(' ')));
      }
    }
    return calls;
  }

  test_support::ScratchDirectory scratch_;
  test_support::FakeClusterClient cluster_;
  std::string err_;
};

// The order of the calls is part of the check: the search for leftovers comes after the apply. A
// failure of that search must not turn a finished apply into a failed one.
TEST_F(PruneFlowTest, ApplyWithoutPruneNamesWhatWouldGoAndRemovesNothing) {
  ASSERT_TRUE(Apply(WithOverrides<ApplyOptions>(), services()).ok());
  EXPECT_THAT(ClusterCalls(), ElementsAre("Apply", "GetLabelled"));
  EXPECT_THAT(err_,
              HasSubstr("\nwould prune secret/old-keys in namespace zorvan (apply --prune removes it)\n"));
  EXPECT_THAT(err_, ::testing::Not(HasSubstr("secret/keys ")));

  // The apply is made; not knowing what would go is a warning.
  cluster_.calls.clear();
  err_.clear();
  cluster_.failures["GetLabelled"] = "forbidden";
  EXPECT_TRUE(Apply(WithOverrides<ApplyOptions>(), services()).ok());
  EXPECT_THAT(ClusterCalls(), ElementsAre("Apply", "GetLabelled"));
}

// No GetLabelled call may appear here: with prune set, kubectl gets the selector and the kinds,
// and no candidates are looked up or announced.
TEST_F(PruneFlowTest, ApplyAndDiffWithPruneLeaveThePruningToKubectl) {
  auto apply = WithOverrides<ApplyOptions>();
  apply.prune = true;
  // The mode must reach the client as given; the expected call text below contains
  // "dry-run=server".
  apply.dryRun = "server";
  ASSERT_TRUE(Apply(apply, services()).ok());
  EXPECT_THAT(ClusterCalls(), ElementsAre("ApplyPruning"));
  EXPECT_THAT(cluster_.calls.back(), HasSubstr("dry-run=server print=false v=0 selector=" + kOwned +
                                               ",zorvan.io/set=organization kinds="));
  EXPECT_THAT(err_, ::testing::Not(HasSubstr("would prune")));

  cluster_.calls.clear();
  auto diff = WithOverrides<DiffOptions>();
  diff.prune = true;
  cluster_.diffFindsChanges = true;
  Status compared = Diff(diff, services());
  ASSERT_FALSE(compared.ok());
  // Differences come back as an error status, so the exit status is what tells them from a real
  // failure.
  EXPECT_EQ(compared.error().exitStatus(), kChangesFound);
  EXPECT_THAT(ClusterCalls(), ElementsAre("DiffPruning"));
}

TEST_F(PruneFlowTest, PruneRefusesAStreamKubectlWouldNotApplyWhole) {
  // This ConfigMap is rendered along with the organization but has no labels, so the scope does
  // not match it.
  scratch_.Write("templates/zorvan-organization-extra.yaml",
                 "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: mine\n  namespace: zorvan\n");
  for (bool diff : {false, true}) {
    cluster_.calls.clear();
    Status status = Ok();
    if (diff) {
      auto options = WithOverrides<DiffOptions>();
      options.prune = true;
      status = Diff(options, services());
    } else {
      auto options = WithOverrides<ApplyOptions>();
      options.prune = true;
      status = Apply(options, services());
    }
    ASSERT_FALSE(status.ok());
    EXPECT_THAT(status.error().message(), HasSubstr("--prune: ConfigMap mine lacks the labels"));
    // The refusal has to come before any apply, diff or search reaches the cluster, so that
    // nothing is half done.
    EXPECT_THAT(ClusterCalls(), ElementsAre());
  }
}

}  // namespace
}  // namespace zorvan::operations

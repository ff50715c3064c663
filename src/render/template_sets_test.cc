/*
 * Exercises the functions that pick manifest templates by directory and name, render them against
 * a config and join the results into one stream. The tests write small templates into a scratch
 * directory, mostly files that contain just their own base name, so an expected stream reads as
 * the ordered list of what was selected. Results are flattened into one string, success or
 * failure, which lets a check compare a single value. The cases cover the selection switches, the
 * narrowing of a config's environments, the counting of certificate calls, error wrapping and the
 * joining of streams.
 */
#include "render/template_sets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/scratch_directory.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;

// Folding the error into the string keeps an unexpected failure readable in the test output, where
// dereferencing the Result directly would throw.
std::string StreamOrError(const Result<std::string>& stream) {
  return stream.ok() ? *stream : "error: " + stream.error().message();
}

// Each file renders its own base name, so a stream shows what was selected.
void WriteNamedTemplates(const ScratchDirectory& scratch, std::string_view directory,
                         std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    scratch.Write(std::string(directory) + "/" + std::string(name) + ".yaml", name);
}

// The order matters: tests address "dev" as element 0 and "test" as element 1, and the rendered
// list is "dev test ".
config::Config TwoEnvironments() {
  config::Config config;
  config.Environments.resize(2);
  config.Environments[0].Name = "dev";
  config.Environments[1].Name = "test";
  return config;
}

ComponentSelection OnlyEnvironment(const std::string& name) {
  ComponentSelection selection;
  selection.env = name;
  return selection;
}

class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The environments-init, peerauthentication and zorvan-init files appear in no expected stream
    // of this fixture. They are there so that a selection that is too wide fails.
    WriteNamedTemplates(scratch_, "templates",
                        {"zorvan-datastore", "zorvan-environments-init", "zorvan-organization",
                         "zorvan-redis", "zorvan-telemetries", "peerauthentication", "zorvan-init"});
    // This one renders the config and not its own name, so the stream shows which environments are
    // left. The blank after each name explains the trailing space in "dev test ".
    scratch_.Write("templates/zorvan-environments.yaml", "{{range .Environments}}{{.Name}} {{end}}");
  }
  ScratchDirectory scratch_;
};

// With no switch set, all five component templates come out, in file name order. Choosing
// environments displaces the organization template even when org is true, and allEnvs takes
// precedence over a name, so the unknown "prod" raises no error.
TEST_F(ComponentsTest, SwitchesChooseTheSets) {
  struct Case {
    ComponentSelection selection;  // org, env, allEnvs, datastore, telemetry, redis, settings
    std::string want;
  } cases[] = {
      {{false, "", false, false, false, false, ""},
       "zorvan-datastore\n---\ndev test "
       "\n---\nzorvan-organization\n---\nzorvan-redis\n---\nzorvan-telemetries\n"},
      {{true, "", false, false, false, false, ""}, "zorvan-organization\n"},
      {{true, "test", false, true, false, false, ""}, "zorvan-datastore\n---\ntest \n"},
      {{true, "prod", true, false, true, true, ""},
       "dev test \n---\nzorvan-redis\n---\nzorvan-telemetries\n"},
      {{false, "", false, false, true, false, ""}, "zorvan-telemetries\n"},
      // A settings group replaces whatever the switches choose.
      {{true, "", false, true, false, false, "zorvan-redis"}, "zorvan-redis\n"},
  };
  for (const auto& c : cases) {
    // A fresh config for each case is needed because the call can shrink Environments. Sharing one
    // would leave only "test" for the later case that expects "dev test ".
    config::Config config = TwoEnvironments();
    EXPECT_EQ(StreamOrError(GetComponentsYaml(c.selection, config, scratch_.path())), c.want) << c.want;
  }
}

// The narrowing is visible in the caller's config: "test" moves from element 1 to element 0. Its
// key must come along, which shows that the whole entry is kept and not just the name.
TEST_F(ComponentsTest, EnvironmentNarrowingStaysInTheRecord) {
  config::Config config = TwoEnvironments();
  config.Environments[1].KMSEncryptionKey = "kept";
  ASSERT_TRUE(GetComponentsYaml(OnlyEnvironment("test"), config, scratch_.path()).ok());
  ASSERT_EQ(config.Environments.size(), 1u);
  EXPECT_EQ(config.Environments[0].Name, "test");
  EXPECT_EQ(config.Environments[0].KMSEncryptionKey, "kept");

  // Names are compared with regard to case, so "Test" is unknown here, and the failed call must
  // leave both environments in place.
  config::Config unknown = TwoEnvironments();
  EXPECT_EQ(StreamOrError(GetComponentsYaml(OnlyEnvironment("Test"), unknown, scratch_.path())),
            "error: Test env is not part of the setup");
  EXPECT_EQ(unknown.Environments.size(), 2u);
}

// The count covers calls written in the templates, not calls that one rendering would run: the
// datastore template has one in each branch of its if and counts as 2. An empty selection takes in
// both files, 1 + 2 = 3, and the environments template has none.
TEST_F(ComponentsTest, CertificateCallsOfTheChosenTemplatesAreCounted) {
  scratch_.Write("templates/zorvan-redis.yaml", "{{ $t := generateSelfSignedCert }}{{ $t.Key }}");
  scratch_.Write("templates/zorvan-datastore.yaml",
                 "{{ if .Org }}{{ (generateSelfSignedCAAndCert \"a\").Key }}{{ else }}"
                 "{{ (generateSelfSignedCAAndCert \"b\").Key }}{{ end }}");
  // A FIFO among the templates is not waited on.
  ASSERT_EQ(::mkfifo((scratch_.path() + "/templates/zorvan-redis-fifo.yaml").c_str(), 0600), 0);
  ComponentSelection redis;
  redis.redis = true;
  ComponentSelection datastore;
  datastore.datastore = true;
  EXPECT_EQ(ComponentCertificateCalls(redis, scratch_.path()), 1U);
  EXPECT_EQ(ComponentCertificateCalls(datastore, scratch_.path()), 2U);
  EXPECT_EQ(ComponentCertificateCalls(ComponentSelection{}, scratch_.path()), 3U);
  EXPECT_EQ(ComponentCertificateCalls(OnlyEnvironment("dev"), scratch_.path()), 0U);
}

TEST(TemplateSetsTest, DirectoriesAndLists) {
  ScratchDirectory scratch;
  WriteNamedTemplates(scratch, "plugins/zorvan-operators", {"crds", "operator-init", "preinit"});
  WriteNamedTemplates(scratch, "plugins/istiod", {"istiod-init", "envoyfilter"});
  WriteNamedTemplates(scratch, "templates", {"zorvan-init", "peerauthentication", "settings-virtualhosts"});
  WriteNamedTemplates(scratch, "plugins/open-shift", {"scc"});
  WriteNamedTemplates(scratch, "plugins/diagnostic", {"collector", "rbac"});
  const config::Config config;
  const std::string& base = scratch.path();
  // The filter matches part of a name: "init" lets operator-init and preinit through and drops
  // crds.
  EXPECT_EQ(StreamOrError(GetPreInitYaml({"init"}, config, base)), "operator-init\n---\npreinit\n");
  // An empty first list filters nothing out, while the second list names templates to leave out.
  // The operators' stream comes before istiod's.
  EXPECT_EQ(StreamOrError(GetInitYaml({}, {"envoyfilter"}, config, base)),
            "crds\n---\noperator-init\n---\npreinit\n---\nistiod-init\n");
  // Exclusion beats inclusion, since peerauthentication is in both lists and stays out.
  EXPECT_EQ(
      StreamOrError(GetVelmInitYaml({"init", "peerauthentication"}, {"peerauthentication"}, config, base)),
      "zorvan-init\n");
  // GetComponentsYaml may change its config, so it gets a mutable one of its own while the other
  // calls share the const one.
  config::Config settingsConfig;
  ComponentSelection settings;
  settings.settings = "virtualhosts";
  EXPECT_EQ(StreamOrError(GetComponentsYaml(settings, settingsConfig, base)), "settings-virtualhosts\n");
  EXPECT_EQ(StreamOrError(GetOpenShiftYaml(config, base)), "scc\n");
  EXPECT_EQ(StreamOrError(GetDiagnosticYaml(config, base)), "collector\n---\nrbac\n");
}

TEST(TemplateSetsTest, FailuresAreWrapped) {
  ScratchDirectory scratch;
  scratch.Write("plugins/zorvan-operators/a.yaml", "a");
  // The operators directory is readable, so the failure comes from the istiod step, and the result
  // is the error alone without the operators' text. The path is given relative to the base
  // directory.
  const std::string missing_istiod =
      "error: unable to build k8s yaml config: unable to load template files: failed to read dir "
      "plugins/istiod: "
      "open plugins/istiod: no such file or directory";
  EXPECT_EQ(StreamOrError(GetInitYaml({}, {}, config::Config(), scratch.path())), missing_istiod);
  // A field unknown to the config fails at rendering, after loading has succeeded. The comparison
  // stops behind the line number and leaves the rest of the engine's wording open.
  scratch.Write("plugins/diagnostic/bad.yaml", "{{.NoSuchField}}");
  EXPECT_THAT(StreamOrError(GetDiagnosticYaml(config::Config(), scratch.path())),
              ::testing::StartsWith("error: unable to build k8s yaml config: unable to render template "
                                    "plugins/diagnostic/bad.yaml: template: bad.yaml:1:"));
}

// A separator is added only if the second stream does not bring its own, which may follow comments
// and blank lines and may end in a blank. "----" is content, not a separator, and a stream of only
// line breaks gets none on either side.
TEST(TemplateSetsTest, JoiningStreamsNeverMergesDocuments) {
  struct Case {
    std::string first, second, want;
  } cases[] = {
      {"a: 1\n", "b: 2\n", "a: 1\n---\nb: 2\n"},
      {"a: 1\n", "---\nb: 2\n", "a: 1\n---\nb: 2\n"},
      {"a: 1\n", "# note\n\n--- \nb: 2\n", "a: 1\n# note\n\n--- \nb: 2\n"},
      {"a: 1\n", "----\n", "a: 1\n---\n----\n"},
      {"\n", "b: 2\n", "\nb: 2\n"},
      {"a: 1\n", "\n", "a: 1\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinManifestStreams(c.first, c.second), c.want) << c.second;
}

}  // namespace
}  // namespace zorvan::render

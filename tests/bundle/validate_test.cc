// "zorvanctl validate" on the example overrides and on broken copies of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

namespace fs = std::filesystem;

std::string Example() {
  std::ifstream in(fs::path(BUNDLE_DIR) / "overrides.yaml");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The example with the first `from` replaced by `to`.
std::string Broken(const std::string& from, const std::string& to) {
  std::string text = Example();
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

e2e::ProgramRun Validate(const std::string& overrides, const std::vector<std::string>& more = {}) {
  test_support::ScratchDirectory scratch;
  const std::string path = scratch.Write("overrides.yaml", overrides);
  std::vector<std::string> words = {"validate", "-f", path};
  words.insert(words.end(), more.begin(), more.end());
  e2e::ProgramRun run = e2e::RunProgram(ZORVANCTL_PATH, words, BUNDLE_DIR, {"PATH="});
  // The path of the copy varies.
  for (size_t at = run.out.find(path); at != std::string::npos; at = run.out.find(path))
    run.out.replace(at, path.size(), "overrides.yaml");
  return run;
}

TEST(ValidateTest, TheExampleIsClean) {
  const e2e::ProgramRun run = Validate(Example());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

struct BrokenCase {
  std::string from;
  std::string to;
  std::string expected;
};

TEST(ValidateTest, BrokenCopiesArePlacedAndExplained) {
  const BrokenCase cases[] = {
      // Beside org: without it, every name made from it is refused too.
      {"\norg: demo-org", "\norg: demo-org\norgg: demo-org",
       "overrides.yaml:19:1: unknown key \"orgg\"; did you mean \"org\"?\n"},
      {"connectAgent:\n", "connectAgent:\n  replicaCountMn: 2\n",
       "overrides.yaml:38:3: unknown key \"replicaCountMn\" in connectAgent; did you mean "
       "\"replicaCountMin\"?\n"},
      {"- name: test\n  serviceAccountPaths:", "- name: test\n  serviceAcountPaths:",
       "overrides.yaml:57:3: unknown key \"serviceAcountPaths\" in envs[0]; did you mean "
       "\"serviceAccountPaths\"?\n"
       // What the misspelling ends in when it is rendered.
       "templates/zorvan-environments.yaml:68:55: error calling loadFile: unable to load file '': open : no "
       "such "
       "file or directory\n"},
      {"connectAgent:\n", "connectAgent:\n  replicaCountMin: two\n",
       "overrides.yaml:38:3: cannot unmarshal !!str `two` into int\n"},
      {"instanceID: zorvan-demo-instance", "instanceID: \"\"",
       "templates/zorvan-organization.yaml:144:30: error calling validateInstanceID: please provide "
       "instanceID\n"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.to);
    const e2e::ProgramRun run = Validate(Broken(c.from, c.to));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
  const e2e::ProgramRun json =
      Validate(Broken("\norg: demo-org", "\norg: demo-org\norgg: demo-org"), {"-o", "json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "[\n  {\"file\": \"overrides.yaml\", \"line\": 19, \"column\": 1, \"message\": \"unknown key "
            "\\\"orgg\\\"; did you mean \\\"org\\\"?\"}\n]\n");
}

TEST(ValidateTest, RenderedObjectsThatTheirDefinitionsRefuseAreFound) {
  const BrokenCase cases[] = {
      // A text the record takes, which the definition's enum does not.
      {"connectAgent:\n", "connectAgent:\n  image:\n    pullPolicy: Sometimes\n",
       "templates/zorvan-organization.yaml:16:7: ZorvanOrganization zorvan/demo-org-676dcb3: "
       "spec.components.connectAgent.imagePullPolicy: Unsupported value: \"Sometimes\": supported values: "
       "\"Always\", \"IfNotPresent\", \"Never\"\n"},
      // A text that renders as a number where the definition wants a text.
      {"connectAgent:\n", "connectAgent:\n  logLevel: 123\n",
       "templates/zorvan-organization.yaml:193:7: ZorvanOrganization zorvan/demo-org-676dcb3: "
       "spec.components.connectAgent.logLevel: Invalid value: \"integer\": "
       "spec.components.connectAgent.logLevel "
       "in body must be of type string: \"integer\"\n"},
      // Below the definition's minimum, in one environment.
      {"  pollInterval: 30", "  pollInterval: 0",
       "templates/zorvan-environments.yaml:156:3: ZorvanEnvironment zorvan/demo-org-dev-f1ca873: "
       "spec.pollIntervalSeconds: Invalid value: 0: spec.pollIntervalSeconds in body should be greater than "
       "or "
       "equal to 1\n"},
      // One value refused in every environment: one finding counts the others.
      {"\nenvs:", "\nruntime:\n  image:\n    pullPolicy: sometimes\nenvs:",
       "templates/zorvan-environments.yaml:16:7: ZorvanEnvironment zorvan/demo-org-test-aa0cd90: "
       "spec.components.runtime.imagePullPolicy: Unsupported value: \"sometimes\": supported values: "
       "\"Always\", \"IfNotPresent\", \"Never\" (and 1 more ZorvanEnvironment)\n"},
      {"  sslKeyPath: certs/demo-api.key", "  sslKeyPath: certs/demo-api.key\n  tlsMode: simple",
       "templates/zorvan-virtualhosts.yaml:48:5: ZorvanRoute zorvan/demo-org-676dcb3-demo-api: "
       "spec.tls.mode: "
       "Unsupported value: \"simple\": supported values: \"SIMPLE\", \"MUTUAL\", \"PASSTHROUGH\", "
       "\"AUTO_PASSTHROUGH\", \"ISTIO_MUTUAL\", \"OPTIONAL_MUTUAL\"\n"},
      // Patterns, in a field and in a list's item.
      {"  sslKeyPath: certs/demo-api.key", "  sslKeyPath: certs/demo-api.key\n  sslSecret: Demo_TLS",
       "templates/zorvan-virtualhosts.yaml:49:5: ZorvanRoute zorvan/demo-org-676dcb3-demo-api: "
       "spec.tls.secretName: Invalid value: \"Demo_TLS\": spec.tls.secretName in body should match "
       "'^[a-z0-9]([-a-z0-9]*[a-z0-9])?(\\.[a-z0-9]([-a-z0-9]*[a-z0-9])?)*$'\n"},
      // Longer than the definition allows (and than a pattern is matched on).
      {"  sslKeyPath: certs/demo-api.key",
       "  sslKeyPath: certs/demo-api.key\n  sslSecret: " + std::string(300000, 'a'),
       "templates/zorvan-virtualhosts.yaml:49:5: ZorvanRoute zorvan/demo-org-676dcb3-demo-api: "
       "spec.tls.secretName: Too long: may not be longer than 253\n"},
      {"  - demo-portal-gateway", "  - Demo_Portal",
       "templates/zorvan-virtualhosts.yaml:61:3: ZorvanRoute zorvan/demo-org-676dcb3-demo-portal: "
       "spec.gateways[1]: Invalid value: \"Demo_Portal\": spec.gateways[1] in body should match "
       "'^[a-z0-9]([-a-z0-9]*[a-z0-9])?$'\n"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.to);
    const e2e::ProgramRun run = Validate(Broken(c.from, c.to));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, c.expected);
  }
}

TEST(ValidateTest, CannotRunWithoutTheFile) {
  const e2e::ProgramRun run = e2e::RunProgram(
      ZORVANCTL_PATH, {"validate", "-f", "/nonexistent/overrides.yaml"}, BUNDLE_DIR, {"PATH="});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "Error: unable to read file: open /nonexistent/overrides.yaml: no such file or directory\n");
}

}  // namespace
}  // namespace zorvan::bundle_test

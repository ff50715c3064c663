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
      {"\norg: demo-org", "\norgg: demo-org",
       "overrides.yaml:18:1: unknown key \"orgg\"; did you mean \"org\"?\n"},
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
  const e2e::ProgramRun json = Validate(Broken("\norg: demo-org", "\norgg: demo-org"), {"-o", "json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            "[\n  {\"file\": \"overrides.yaml\", \"line\": 18, \"column\": 1, \"message\": \"unknown key "
            "\\\"orgg\\\"; did you mean \\\"org\\\"?\"}\n]\n");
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

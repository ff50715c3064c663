// "zorvanctl template" against the dry runs on the demo cluster: with an
// empty PATH, and no cluster, it prints what each flow prints with
// --dry-run=client --print-yaml on a cluster with the same facts (fresh keys
// and certificates aside), and writes the same bytes as one file per object.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_session.h"
#include "snapshot.h"

namespace zorvan::bundle_test {
namespace {

namespace fs = std::filesystem;

struct Facts {
  std::string name;
  std::vector<std::string> demo_init_options;
  std::vector<std::string> template_flags;
};

void PrintTo(const Facts& facts, std::ostream* out) {
  *out << facts.name;
}

class TemplateTest : public ::testing::TestWithParam<Facts> {};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

e2e::ProgramRun Template(const std::vector<std::string>& words) {
  return e2e::RunProgram(ZORVANCTL_PATH, Joined({"template"}, words), BUNDLE_DIR, {"PATH="});
}

std::string Concatenated(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text += content.str();
  }
  return text;
}

// The documents of a stream, each up to the next separator line.
std::vector<std::string> Documents(const std::string& stream) {
  std::vector<std::string> documents(1);
  for (const std::string& line : Lines(stream)) {
    if (line == "---") {
      documents.emplace_back();
      continue;
    }
    documents.back() += line + "\n";
  }
  return documents;
}

TEST_P(TemplateTest, PrintsWhatTheDryRunPrints) {
  DemoSession session;
  ASSERT_TRUE(session.Start(GetParam().demo_init_options));
  const KnownFiles known = LoadKnownFiles(BUNDLE_DIR);
  const std::vector<std::vector<std::string>> flows = {
      {"init"},
      {"apply"},
      {"apply", "--env", "test", "--datastore"},
      {"apply", "--org", "--restore"},
      {"apply", "--settings", "virtualhosts"},
      {"delete", "--env", "dev"},
      {"delete", "--all"},
  };
  for (const std::vector<std::string>& flow : flows) {
    std::string command;
    for (const std::string& word : flow) command += " " + word;
    SCOPED_TRACE(command);
    const e2e::ProgramRun dry = session.Zorvanctl(Joined(flow, {"--dry-run=client", "--print-yaml"}));
    ASSERT_EQ(dry.status, 0) << dry.err;
    const e2e::ProgramRun rendered = Template(Joined(flow, GetParam().template_flags));
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    if (flow.back() == "--all") {
      // The live uninstall leaves out what the cluster held before init (its
      // own namespaces); the rendered one takes the installation as
      // zorvanctl's own throughout, so it holds every document of the live one.
      const std::string all = MaskVolatile(rendered.out, known);
      for (const std::string& document : Documents(MaskVolatile(dry.out, known))) {
        EXPECT_NE(all.find(document), std::string::npos) << document;
      }
    } else {
      EXPECT_EQ(MaskVolatile(rendered.out, known), MaskVolatile(dry.out, known));
    }

    const fs::path out = session.scratch() / "rendered";
    const e2e::ProgramRun written =
        Template(Joined(flow, Joined(GetParam().template_flags, {"--output-dir", out.string(), "--force"})));
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_EQ(MaskVolatile(Concatenated(out), known), MaskVolatile(rendered.out, known));
    // The dry runs of the other flows need the operators.
    if (flow.front() == "init") {
      ASSERT_EQ(session.Zorvanctl({"init"}).status, 0);
    }
  }
  // diagnostic apply reads the global --dry-run.
  const e2e::ProgramRun dry = session.Zorvanctl({"diagnostic", "apply", "--dry-run=client", "--print-yaml"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  const e2e::ProgramRun rendered = Template({"diagnostic"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_EQ(MaskVolatile(rendered.out, known), MaskVolatile(dry.out, known));
}

INSTANTIATE_TEST_SUITE_P(Facts, TemplateTest,
                         ::testing::Values(Facts{"plain", {}, {}},
                                           Facts{"mesh_openshift",
                                                 {"--with-istio", "--openshift"},
                                                 {"--openshift", "--orlan-installed"}}),
                         [](const ::testing::TestParamInfo<Facts>& info) { return info.param.name; });

TEST(TemplateFailureTest, LeavesNoDirectoryAndRefusesANonEmptyOne) {
  DemoSession session;
  ASSERT_TRUE(session.Start({}));
  const fs::path out = session.scratch() / "never";
  const e2e::ProgramRun unknown = Template({"apply", "--env", "prod", "--output-dir", out.string()});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.err, ::testing::HasSubstr("Error: prod env is not part of the setup"));
  EXPECT_FALSE(fs::exists(out));

  const fs::path taken = session.scratch() / "taken";
  fs::create_directories(taken / "mine");
  const e2e::ProgramRun refused = Template({"init", "--output-dir", taken.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, ::testing::HasSubstr("is not empty"));
  EXPECT_EQ(Concatenated(taken), "");
}

}  // namespace
}  // namespace zorvan::bundle_test

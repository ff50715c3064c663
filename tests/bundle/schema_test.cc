// Every object zorvanctl sends for the example bundle, in every command and
// branch, checked as a real API server with strict field validation would:
// built-in kinds against the upstream Kubernetes schemas, the operators'
// custom resources against the bundle's own definitions. The checker is
// tests/schema/validate.mjs (node, with its packages pinned there).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_session.h"

namespace zorvan::bundle_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const fs::path kChecker = fs::path(SCHEMA_DIR) / "validate.mjs";

struct Branch {
  std::string name;
  std::vector<std::string> demo_init_options;
};

const std::vector<std::vector<std::string>> kCommands = {
    {"init"},
    {"apply"},
    {"apply", "--env", "test"},
    {"apply", "--settings", "virtualhosts"},
    {"apply", "--datastore", "--telemetry", "--redis"},
    {"diagnostic", "apply"},
    {"delete"},
    {"delete", "--all"},
};

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(fs::path(SCHEMA_DIR) / "node_modules"))
        << "the checker's packages are missing: run scripts/install-deps.sh";
  }

  // Runs the commands (all of kCommands unless named) on a fresh cluster of
  // the branch and keeps every stream sent as <scratch>/streams/NNN.yaml.
  static std::vector<fs::path> SendAll(DemoSession& session, const Branch& branch,
                                       const std::vector<std::vector<std::string>>& commands = kCommands) {
    std::vector<fs::path> files;
    if (Status started = session.Start(branch.demo_init_options); !started) {
      ADD_FAILURE() << started.error().message();
      return files;
    }
    fs::create_directories(session.scratch() / "streams");
    for (const std::vector<std::string>& words : commands) {
      const e2e::ProgramRun run = session.Zorvanctl(words);
      EXPECT_EQ(run.status, 0) << words.front() << ": " << run.err;
      Result<std::vector<demo::JournalEntry>> sent = session.TakeJournal();
      if (!sent) {
        ADD_FAILURE() << sent.error().message();
        continue;
      }
      for (const demo::JournalEntry& entry : *sent) {
        files.push_back(session.scratch() / "streams" / (std::to_string(files.size() + 100) + ".yaml"));
        std::ofstream(files.back(), std::ios::binary) << "# " << entry.command_line << "\n" << entry.stream;
      }
    }
    return files;
  }

  static e2e::ProgramRun Check(const std::vector<fs::path>& files) {
    std::vector<std::string> words = {kChecker.string()};
    for (const fs::path& file : files) words.push_back(file.string());
    return e2e::RunProgram(NODE_PATH, words);
  }
};

TEST_F(SchemaTest, EveryObjectOfEveryCommandAndBranchIsValid) {
  for (const Branch& branch :
       {Branch{"plain", {}}, Branch{"mesh and OpenShift", {"--with-istio", "--openshift"}}}) {
    SCOPED_TRACE(branch.name);
    DemoSession session;
    const std::vector<fs::path> files = SendAll(session, branch);
    const e2e::ProgramRun checked = Check(files);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_THAT(checked.out, HasSubstr(" objects checked, 0 findings"));
  }
}

TEST_F(SchemaTest, CatchesAMisspeltOrMistypedField) {
  DemoSession session;
  const std::vector<fs::path> files = SendAll(session, Branch{"plain", {}}, {{"init"}, {"apply"}});
  ASSERT_FALSE(files.empty());
  // One planted fault in a built-in kind and one in a custom resource, in a
  // copy of the streams that init and apply sent.
  struct Plant {
    std::string from;
    std::string to;
    std::string finding;
  };
  const std::vector<Plant> plants = {
      {"\n        imagePullPolicy:", "\n        imagePulPolicy:",
       "unknown field \"spec.template.spec.containers[0].imagePulPolicy\""},
      {"\n  serviceMinIndex:", "\n  serviceMinIndx:",
       "must NOT have additional properties \"serviceMinIndx\""},
      {"\n  serviceMinIndex: 0\n", "\n  serviceMinIndex: \"0\"\n", "/spec/serviceMinIndex must be integer"},
  };
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.to);
    bool planted = false;
    std::vector<fs::path> faulty;
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t at = planted ? std::string::npos : text.find(plant.from);
      if (at != std::string::npos) {
        text.replace(at, plant.from.size(), plant.to);
        planted = true;
      }
      faulty.emplace_back(file.string() + ".planted");
      std::ofstream(faulty.back(), std::ios::binary) << text;
    }
    ASSERT_TRUE(planted) << "no stream holds " << plant.from;
    const e2e::ProgramRun checked = Check(faulty);
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    EXPECT_THAT(checked.out, HasSubstr(plant.finding));
    EXPECT_THAT(checked.out, HasSubstr(" objects checked, 1 findings"));
  }
}

}  // namespace
}  // namespace zorvan::bundle_test

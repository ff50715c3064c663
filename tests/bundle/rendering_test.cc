// What zorvanctl sends to kubectl and oc for the example bundle: compared
// with the reviewed snapshot under snapshot/, and checked to be Kubernetes
// objects throughout. ZORVAN_UPDATE_SNAPSHOT=1 rewrites the snapshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_session.h"
#include "manifest_check.h"
#include "snapshot.h"
#include "text_diff.h"

namespace zorvan::bundle_test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct Rendered {
  std::string snapshot_name;  // empty: not kept in the snapshot
  std::string command;
  std::vector<demo::JournalEntry> streams;
};

struct Step {
  std::vector<std::string> words;
  std::string snapshot_name;
};

// Runs the steps on a fresh demo cluster and collects the streams each of
// them sent.
Result<std::vector<Rendered>> RenderOn(const std::vector<std::string>& demo_init_options,
                                       const std::vector<Step>& steps) {
  DemoSession session;
  if (Status started = session.Start(demo_init_options); !started) return started.error();
  std::vector<Rendered> rendered;
  for (const Step& step : steps) {
    std::string command = "zorvanctl";
    for (const std::string& word : step.words) command += " " + word;
    const e2e::ProgramRun run = session.Zorvanctl(step.words);
    if (run.status != 0) return Error(command + " failed: " + run.err);
    Result<std::vector<demo::JournalEntry>> streams = session.TakeJournal();
    if (!streams) return streams.error();
    rendered.push_back(Rendered{step.snapshot_name, command, std::move(*streams)});
  }
  return rendered;
}

class RenderingTest : public ::testing::Test {
 protected:
  // Rendering takes a few seconds; both tests read the same result.
  static void SetUpTestSuite() {
    Result<std::vector<Rendered>> plain = RenderOn({}, {{{"init"}, "init.yaml"},
                                                        {{"apply"}, "apply.yaml"},
                                                        {{"diagnostic", "apply"}, "diagnostic-apply.yaml"}});
    // The mesh and OpenShift change what init sends; the other commands
    // render the same templates, checked for their structure only.
    Result<std::vector<Rendered>> mesh =
        RenderOn({"--with-istio", "--openshift"},
                 {{{"init"}, "init-mesh-openshift.yaml"}, {{"apply"}, ""}, {{"diagnostic", "apply"}, ""}});
    rendered_ = new std::vector<Rendered>();
    for (Result<std::vector<Rendered>>* variant : {&plain, &mesh}) {
      if (!*variant) {
        failure_ = new std::string(variant->error().message());
        return;
      }
      rendered_->insert(rendered_->end(), (*variant)->begin(), (*variant)->end());
    }
  }
  static void TearDownTestSuite() {
    delete rendered_;
    delete failure_;
    rendered_ = nullptr;
    failure_ = nullptr;
  }
  void SetUp() override {
    if (failure_ != nullptr) GTEST_FAIL() << *failure_;
  }

  static std::vector<Rendered>* rendered_;
  static std::string* failure_;
};

std::vector<Rendered>* RenderingTest::rendered_ = nullptr;
std::string* RenderingTest::failure_ = nullptr;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(RenderingTest, MatchesTheReviewedSnapshot) {
  const char* update = std::getenv("ZORVAN_UPDATE_SNAPSHOT");
  const bool updating = update != nullptr && std::string(update) == "1";
  const KnownFiles known = LoadKnownFiles(BUNDLE_DIR);
  for (const Rendered& command : *rendered_) {
    if (command.snapshot_name.empty()) continue;
    const fs::path path = fs::path(SNAPSHOT_DIR) / command.snapshot_name;
    const std::string actual = SnapshotOf(command.streams, known);
    if (updating) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
      continue;
    }
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: run with ZORVAN_UPDATE_SNAPSHOT=1";
    const std::string difference = DescribeDifference(ReadFile(path), actual);
    if (!difference.empty()) {
      ADD_FAILURE() << command.command << " no longer sends what " << path << " holds (- snapshot, + now):\n"
                    << difference
                    << "Review the change; if it is intended, rerun with ZORVAN_UPDATE_SNAPSHOT=1 and commit "
                       "the snapshot.";
    }
  }
}

// The "tls.key" values of a command's streams that no bundle file holds: the
// keys made while rendering.
std::vector<std::string> KeysMadeByRendering(const Rendered& command, const KnownFiles& known) {
  constexpr std::string_view kKeyField = "tls.key: ";
  std::vector<std::string> keys;
  for (const demo::JournalEntry& entry : command.streams) {
    const std::string_view text = entry.stream;
    for (size_t at = text.find(kKeyField); at != std::string_view::npos; at = text.find(kKeyField, at + 1)) {
      const size_t start = at + kKeyField.size();
      const std::string value(text.substr(start, text.find('\n', start) - start));
      if (!known.contains(value)) keys.emplace_back(value);
    }
  }
  return keys;
}

TEST_F(RenderingTest, EveryApplyMakesItsOwnKeys) {
  // Two applies of the example: each sends the keys of its two certificate
  // calls (Redis, the datastore), and no key comes twice.
  const KnownFiles known = LoadKnownFiles(BUNDLE_DIR);
  std::vector<std::string> keys;
  for (const Rendered& command : *rendered_) {
    if (command.command != "zorvanctl apply") continue;
    const std::vector<std::string> made = KeysMadeByRendering(command, known);
    EXPECT_EQ(made.size(), 2U) << command.command;
    keys.insert(keys.end(), made.begin(), made.end());
  }
  ASSERT_EQ(keys.size(), 4U);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key came twice";
}

TEST_F(RenderingTest, EveryStreamHoldsOnlyKubernetesObjects) {
  for (const Rendered& command : *rendered_) {
    SCOPED_TRACE(command.command);
    EXPECT_THAT(command.streams, Not(IsEmpty()));
    for (const demo::JournalEntry& stream : command.streams) {
      SCOPED_TRACE(stream.command_line);
      // Without a namespace on the command line, every namespaced object
      // must name its own.
      EXPECT_THAT(" " + stream.command_line, Not(HasSubstr(" -n")));
      EXPECT_THAT(" " + stream.command_line, Not(HasSubstr(" --namespace")));
      EXPECT_THAT(StreamProblems(stream.stream), IsEmpty());
    }
  }
}

}  // namespace
}  // namespace zorvan::bundle_test

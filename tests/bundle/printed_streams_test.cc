// What --print-yaml writes is a manifest stream of its own: saved and
// applied, it must hold the same objects, in the same order, as the streams
// that zorvanctl sent to kubectl and oc in that run (diff sends apply's). A set whose output does
// not begin or end on a document boundary runs one object into the next.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "demo_session.h"
#include "kube/yaml_stream.h"

namespace zorvan::bundle_test {
namespace {

using nlohmann::json;

std::string Describe(const std::vector<json>& documents) {
  std::string text;
  for (const json& document : documents) {
    text += document.value("kind", "?") + "/" + document["metadata"].value("name", "?") + "\n";
  }
  return text;
}

struct Branch {
  std::string name;
  std::vector<std::string> demo_init_options;
};

void PrintTo(const Branch& branch, std::ostream* out) {
  *out << branch.name;
}

class PrintedStreamsTest : public ::testing::TestWithParam<Branch> {};

TEST_P(PrintedStreamsTest, SplitIntoTheDocumentsSentToTheCluster) {
  DemoSession session;
  ASSERT_TRUE(session.Start(GetParam().demo_init_options));
  const std::vector<std::vector<std::string>> commands = {
      {"init", "--print-yaml"},
      {"apply", "--print-yaml"},
      {"apply", "--env", "test", "--print-yaml"},
      {"diff", "--env", "test", "--print-yaml"},
      {"apply", "--settings", "virtualhosts", "--print-yaml"},
      {"diagnostic", "apply", "--print-yaml"},
      {"apply", "--dry-run=client", "--print-yaml"},
      {"delete", "--print-yaml"},
      {"delete", "--all", "--print-yaml"},
  };
  for (const std::vector<std::string>& words : commands) {
    std::string command = "zorvanctl";
    for (const std::string& word : words) command += " " + word;
    SCOPED_TRACE(command);
    const e2e::ProgramRun run = session.Zorvanctl(words);
    ASSERT_EQ(run.status, 0) << run.err;
    Result<std::vector<demo::JournalEntry>> sent = session.TakeJournal();
    ASSERT_TRUE(sent) << sent.error().message();
    ASSERT_FALSE(sent->empty());

    std::vector<json> expected;
    for (const demo::JournalEntry& stream : *sent) {
      Result<std::vector<json>> documents = kube::ParseYamlStream(stream.stream);
      ASSERT_TRUE(documents) << stream.command_line << ": " << documents.error().message();
      expected.insert(expected.end(), documents->begin(), documents->end());
    }
    Result<std::vector<json>> printed = kube::ParseYamlStream(run.out);
    ASSERT_TRUE(printed) << "printed: " << printed.error().message();
    EXPECT_EQ(Describe(*printed), Describe(expected));
    EXPECT_TRUE(*printed == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Branches, PrintedStreamsTest,
                         ::testing::Values(Branch{"plain", {}},
                                           Branch{"mesh_openshift", {"--with-istio", "--openshift"}}),
                         [](const ::testing::TestParamInfo<Branch>& info) { return info.param.name; });

}  // namespace
}  // namespace zorvan::bundle_test

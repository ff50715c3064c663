/*
 * Runs zorvanctl and a simulated kubectl as child processes whose cluster, journal and client
 * links all lie in one scratch directory. Start must succeed first, because it sets the path from
 * which Environment builds the variables passed to each run. The free functions turn directory
 * trees and program output into values that tests can compare.
 */
#include "demo_session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zorvan::bundle_test {
namespace fs = std::filesystem;

Status DemoSession::Start(const std::vector<std::string>& demo_init_options) {
  scratch_ = folder_.emplace().path();
  std::error_code error;
  fs::create_directory(scratch_ / "bin", error);
  for (const char* client : {"kubectl", "oc"}) {
    // Skipped once something has failed, as a successful call would clear the earlier error.
    if (!error) fs::create_symlink(DEMO_KUBECTL_PATH, scratch_ / "bin" / client, error);
  }
  if (error) return Error("unable to link the demo clients: " + error.message());

  std::vector<std::string> words = {"demo-init"};
  words.insert(words.end(), demo_init_options.begin(), demo_init_options.end());
  const e2e::ProgramRun started = e2e::RunProgram(DEMO_KUBECTL_PATH, words, "", Environment());
  if (started.status != 0) return Error("demo-init failed: " + started.err);
  return Ok();
}

std::vector<std::string> DemoSession::Environment() const {
  const char* path = std::getenv("PATH");
  // The links come first, so a kubectl or oc looked up by name is the simulated one even where a
  // real one is installed.
  return {"PATH=" + (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
          "ZORVAN_DEMO_CLUSTER=" + (scratch_ / "cluster").string(),
          std::string(demo::kJournalVariable) + "=" + (scratch_ / "journal").string()};
}

e2e::ProgramRun DemoSession::Zorvanctl(const std::vector<std::string>& words) const {
  return e2e::RunProgram(ZORVANCTL_PATH, words, BUNDLE_DIR, Environment());
}

e2e::ProgramRun DemoSession::Kubectl(const std::vector<std::string>& words) const {
  return e2e::RunProgram((scratch_ / "bin" / "kubectl").string(), words, scratch_.string(), Environment());
}

std::vector<std::string> DemoSession::Names(const std::string& kind,
                                            const std::string& namespace_name) const {
  std::vector<std::string> words = {"get", kind, "-o", "name"};
  if (!namespace_name.empty()) words.insert(words.end(), {"-n", namespace_name});
  const e2e::ProgramRun run = Kubectl(words);
  // The error becomes an entry, so a failed query cannot pass for an empty list.
  if (run.status != 0) return {"error: " + run.err};
  return Lines(run.out);
}

Result<std::vector<demo::JournalEntry>> DemoSession::TakeJournal() const {
  // Read before the removal below, which would otherwise lose the entries. A failed read is
  // returned too, but a failure to clear the journal takes precedence.
  Result<std::vector<demo::JournalEntry>> entries = demo::ReadJournal(scratch_ / "journal");
  std::error_code error;
  fs::remove_all(scratch_ / "journal", error);
  if (error) return Error("unable to clear the journal: " + error.message());
  return entries;
}

std::map<std::string, std::string> TreeContents(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // The lookup creates the entry, so folders are recorded as well, and an added empty folder
    // shows up in a comparison.
    std::string& content = contents[fs::relative(entry.path(), root).string()];
    if (!entry.is_regular_file()) {
      content = "<not a regular file>";
      continue;
    }
    // Binary, so that the bytes are compared exactly as stored.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
  }
  return contents;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line feed adds no entry, while blank lines between others are kept: "a\n\nb\n" gives
  // "a", "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zorvan::bundle_test

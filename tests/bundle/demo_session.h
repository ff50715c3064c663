#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "result/result.h"
#include "run_program.h"
#include "support/scratch_directory.h"

namespace zorvan::bundle_test {

// zorvanctl run in the example bundle against a simulated cluster of its
// own: a scratch directory whose bin/ holds kubectl and oc (both the demo
// stand-in) first on the PATH, a fresh demo cluster, and a journal of every
// manifest stream the stand-in receives.
class DemoSession {
 public:
  DemoSession() = default;
  DemoSession(const DemoSession&) = delete;
  DemoSession& operator=(const DemoSession&) = delete;

  // Makes the scratch directory and starts the demo cluster with the
  // options of "demo-kubectl demo-init" (--with-istio, --openshift).
  Status Start(const std::vector<std::string>& demo_init_options);

  // zorvanctl with the words, working directory the bundle.
  e2e::ProgramRun Zorvanctl(const std::vector<std::string>& words) const;
  e2e::ProgramRun Kubectl(const std::vector<std::string>& words) const;

  // "kubectl get KIND [-n NAMESPACE] -o name", one entry per line; a failing
  // query yields one entry "error: " + what kubectl said.
  std::vector<std::string> Names(const std::string& kind, const std::string& namespace_name = "") const;

  // The session's own scratch directory, removed with the session.
  const std::filesystem::path& scratch() const { return scratch_; }

  // The streams received since the last call, in order; the journal starts
  // empty again.
  Result<std::vector<demo::JournalEntry>> TakeJournal() const;

 private:
  std::vector<std::string> Environment() const;

  std::optional<test_support::ScratchDirectory> folder_;
  std::filesystem::path scratch_;
};

// Every file and folder under a directory, by relative path, with the
// contents of the files: compared before and after to show that nothing
// was written there.
std::map<std::string, std::string> TreeContents(const std::filesystem::path& root);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string& text);

}  // namespace zorvan::bundle_test

#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "run_program.h"
#include "support/scratch_directory.h"

namespace zorvan::e2e {

// A scratch working directory with a defaults file, an overrides file and
// template directories, and stand-in kubectl and oc programs on PATH that
// record every call and answer from rules (see tests/support/stand_in).
class Scenario {
 public:
  Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Writes a file below the working directory, creating its folders.
  void WriteFile(const std::string& relativePath, const std::string& content);
  void RemoveFile(const std::string& relativePath);

  // Calls whose line begins with prefix answer so, the first `times` times
  // (0: always). Earlier rules win.
  void Answer(const std::string& prefix, int status, const std::string& out = "", const std::string& err = "",
              int times = 0);
  // Calls whose line begins with prefix hang for `seconds`, then succeed.
  void Hang(const std::string& prefix, int seconds);
  // The process id of the hanging call, once it has started (0 after ten
  // seconds without one).
  pid_t WaitForHangingCall() const;
  // Whether the hanging call slept to its end instead of being stopped.
  bool HangingCallWokeUp() const;

  ProgramRun Run(const std::vector<std::string>& words, const WhileRunning& whileRunning = nullptr);
  // Runs another build of zorvanctl, with extra environment entries.
  ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& words,
                        const std::vector<std::string>& environment,
                        const WhileRunning& whileRunning = nullptr,
                        StandardOutput standardOutput = StandardOutput::kCaptured);

  // Every call so far, "kubectl get crd" style, and what the call with the
  // given position (counted from 1 over all calls) read from "-f -".
  std::vector<std::string> Calls() const;
  std::string InputOfCall(size_t position) const;
  // The inputs of all calls that read one, in call order.
  std::vector<std::string> Inputs() const;
  void ForgetCalls();

  const std::string& workDir() const { return work_; }

 private:
  test_support::ScratchDirectory scratch_;
  std::string root_ = scratch_.path(), work_, bin_, stub_;
  std::string rules_;
};

}  // namespace zorvan::e2e

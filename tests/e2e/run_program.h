#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zorvan::e2e {

// What a finished program left behind.
struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Called with the process id of the started program, before its output is
// read (it must write little until this returns).
using WhileRunning = std::function<void(pid_t)>;

// Where the program's standard output goes: captured, a device that is always
// full, or a pipe whose reader has gone.
enum class StandardOutput { kCaptured, kFull, kBrokenPipe };

// Runs the program with the argument words (argv[0] is the program path),
// no input, in the given working directory (empty: ours), with extra
// environment entries "NAME=value" put before ours.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& words,
                      const std::string& workingDirectory = "",
                      const std::vector<std::string>& environment = {},
                      const WhileRunning& whileRunning = nullptr,
                      StandardOutput standardOutput = StandardOutput::kCaptured);

}  // namespace zorvan::e2e

#pragma once

#include <string>
#include <vector>

namespace zorvan::e2e {

// What a finished program left behind.
struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the program with the argument words (argv[0] is the program path),
// no input, in the given working directory (empty: ours), with extra
// environment entries "NAME=value" put before ours.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& words,
                      const std::string& workingDirectory = "",
                      const std::vector<std::string>& environment = {});

}  // namespace zorvan::e2e

#include "support/stand_in_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace zorvan::test_support {

void StandInTest::SetUp() {
  const std::string bin = folder_ + "/bin";
  std::filesystem::create_directory(bin);
  std::filesystem::create_symlink(ZORVAN_STAND_IN_PATH, bin + "/kubectl");
  std::filesystem::create_symlink(ZORVAN_STAND_IN_PATH, bin + "/oc");
  // Read before PATH is replaced below. A null result must not reach the string, hence the empty
  // fallback.
  const char* path = std::getenv("PATH");
  saved_path_ = path == nullptr ? "" : path;
  ::setenv("PATH", bin.c_str(), 1);
  ::setenv("ZORVAN_STAND_IN_DIR", folder_.c_str(), 1);
}

void StandInTest::TearDown() {
  ::setenv("PATH", saved_path_.c_str(), 1);
  ::unsetenv("ZORVAN_STAND_IN_DIR");
}

void StandInTest::Script(const std::string& program, const std::string& script, int call) {
  // Call numbers start at 0, so call 1 of kubectl reads kubectl.1.script and prefers it to
  // kubectl.script.
  WriteFile(call < 0 ? program + ".script" : program + "." + std::to_string(call) + ".script", script);
}

void StandInTest::WriteFile(const std::string& name, const std::string& text) {
  scratch_.Write(name, text);
}

std::string StandInTest::ReadFile(const std::string& name) const {
  return scratch_.Read(name);
}

std::vector<std::string> StandInTest::Args(const std::string& program, int call) const {
  // Each argument was written with a line feed after it, so an empty argument comes back as an
  // empty string.
  std::istringstream lines(ReadFile(program + "." + std::to_string(call) + ".args"));
  std::vector<std::string> args;
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  return args;
}

std::string StandInTest::Input(const std::string& program, int call) const {
  return ReadFile(program + "." + std::to_string(call) + ".input");
}

int StandInTest::Calls(const std::string& program) const {
  const std::string count = ReadFile(program + ".calls");
  // No count means no call yet; std::stoi would throw on empty text.
  return count.empty() ? 0 : std::stoi(count);
}

void StandInTest::HidePrograms() {
  ::setenv("PATH", (folder_ + "/empty").c_str(), 1);
}

}  // namespace zorvan::test_support

#include "cluster/stand_in_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorvan::cluster {
namespace {

// mkdtemp replaces the six X's in place, so the pattern itself becomes the folder's name. An empty
// TMPDIR counts as unset.
std::string ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvan-cluster-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

// A file that can't be opened reads as empty text, which Calls depends on.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

void StandInTest::SetUp() {
  folder_ = ScratchFolder();
  const std::string bin = folder_ + "/bin";
  std::filesystem::create_directory(bin);
  std::filesystem::create_symlink(ZORVAN_STAND_IN_PATH, bin + "/kubectl");
  std::filesystem::create_symlink(ZORVAN_STAND_IN_PATH, bin + "/oc");
  const char* path = std::getenv("PATH");
  // Copied before setenv below, which may invalidate the pointer from getenv.
  saved_path_ = path == nullptr ? "" : path;
  ::setenv("PATH", bin.c_str(), 1);
  ::setenv("ZORVAN_STAND_IN_DIR", folder_.c_str(), 1);
}

void StandInTest::TearDown() {
  ::setenv("PATH", saved_path_.c_str(), 1);
  ::unsetenv("ZORVAN_STAND_IN_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void StandInTest::Script(const std::string& program, const std::string& script, int call) {
  // Call 2 of kubectl reads "kubectl.2.script"; a negative call names "kubectl.script".
  WriteFile(call < 0 ? program + ".script" : program + "." + std::to_string(call) + ".script", script);
}

void StandInTest::WriteFile(const std::string& name, const std::string& text) {
  std::ofstream(folder_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
}

std::string StandInTest::ReadFile(const std::string& name) const {
  return Slurp(folder_ + "/" + name);
}

std::vector<std::string> StandInTest::Args(const std::string& program, int call) const {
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
  // No count file means the program was never called.
  return count.empty() ? 0 : std::stoi(count);
}

void StandInTest::HidePrograms() {
  ::setenv("PATH", (folder_ + "/empty").c_str(), 1);
}

CapturedFd::CapturedFd(int fd) : fd_(fd) {
  path_ = ScratchFolder() + "/captured";
  const int file = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Keeps the original target open while fd_ points at the file, so that Restore can bring it
  // back.
  saved_ = ::dup(fd_);
  ::dup2(file, fd_);
  ::close(file);
}

CapturedFd::~CapturedFd() {
  Restore();
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(path_).parent_path(), ignored);
}

void CapturedFd::Restore() {
  if (saved_ < 0) return;
  ::dup2(saved_, fd_);
  ::close(saved_);
  // Marks the descriptor as restored, so the destructor does nothing more after Finish.
  saved_ = -1;
}

std::string CapturedFd::Finish() {
  Restore();
  return Slurp(path_);
}

size_t CapturedFd::FinishSize() {
  Restore();
  struct stat info;
  return ::stat(path_.c_str(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

}  // namespace zorvan::cluster

#include "scenario.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorvan::e2e {
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  // A file that does not exist reads as an empty string, so Calls returns an empty list before the
  // first call.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Keeps a rule on one line, with real tabs only between its fields. Backslashes are doubled so
// that a literal \n in an answer stays distinct from an escaped line break.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Scenario::Scenario() {
  work_ = root_ + "/work";
  bin_ = root_ + "/bin";
  stub_ = root_ + "/stub";
  for (const auto& dir : {work_, bin_, stub_}) fs::create_directories(dir);
  fs::create_symlink(ZORVAN_STAND_IN_PATH, bin_ + "/kubectl");
  fs::create_symlink(ZORVAN_STAND_IN_PATH, bin_ + "/oc");
}

void Scenario::WriteFile(const std::string& relativePath, const std::string& content) {
  const fs::path path = fs::path(work_) / relativePath;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void Scenario::RemoveFile(const std::string& relativePath) {
  fs::remove_all(fs::path(work_) / relativePath);
}

void Scenario::Answer(const std::string& prefix, int status, const std::string& out, const std::string& err,
                      int times) {
  rules_ += prefix + "\t" + std::to_string(times) + "\t" + std::to_string(status) + "\t" + Escape(out) +
            "\t" + Escape(err) + "\n";
  std::ofstream(stub_ + "/rules") << rules_;
}

void Scenario::Hang(const std::string& prefix, int seconds) {
  // The same fields as in Answer, with times 0, status 0 and both outputs empty, then the seconds
  // as a sixth.
  rules_ += prefix + "\t0\t0\t\t\t" + std::to_string(seconds) + "\n";
  std::ofstream(stub_ + "/rules") << rules_;
}

pid_t Scenario::WaitForHangingCall() const {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::ifstream in(stub_ + "/sleeping");
    pid_t pid = 0;
    if (in >> pid) return pid;
    usleep(10000);
  }
  return 0;
}

bool Scenario::HangingCallWokeUp() const {
  return fs::exists(stub_ + "/woke");
}

ProgramRun Scenario::Run(const std::vector<std::string>& words, const WhileRunning& whileRunning) {
  return RunProgram(ZORVANCTL_PATH, words, {}, whileRunning);
}

ProgramRun Scenario::RunProgram(const std::string& program, const std::vector<std::string>& words,
                                const std::vector<std::string>& environment, const WhileRunning& whileRunning,
                                StandardOutput standardOutput) {
  std::vector<std::string> entries = {"PATH=" + bin_, "ZSTUB_DIR=" + stub_};
  entries.insert(entries.end(), environment.begin(), environment.end());
  return e2e::RunProgram(program, words, work_, entries, whileRunning, standardOutput);
}

std::vector<std::string> Scenario::Calls() const {
  std::vector<std::string> calls;
  std::istringstream in(ReadAll(stub_ + "/calls"));
  std::string line;
  while (std::getline(in, line)) calls.push_back(line);
  return calls;
}

std::string Scenario::InputOfCall(size_t position) const {
  return ReadAll(stub_ + "/input." + std::to_string(position));
}

std::vector<std::string> Scenario::Inputs() const {
  std::vector<std::string> inputs;
  const size_t count = Calls().size();
  for (size_t i = 1; i <= count; ++i) {
    // Calls without input are skipped, so an index in the result is not the call's position.
    if (fs::exists(stub_ + "/input." + std::to_string(i))) inputs.push_back(InputOfCall(i));
  }
  return inputs;
}

void Scenario::ForgetCalls() {
  for (const auto& entry : fs::directory_iterator(stub_)) {
    const std::string name = entry.path().filename();
    // The calls and their numbered inputs go together because Inputs matches them by position; the
    // rules stay for the next run.
    if (name == "calls" || name == "count" || name.rfind("input.", 0) == 0) fs::remove(entry.path());
  }
}

}  // namespace zorvan::e2e

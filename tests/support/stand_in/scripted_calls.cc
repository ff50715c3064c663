// Scripted calls: each call is recorded in the folder named by
// ZORVAN_STAND_IN_DIR and plays back a script found there:
//
//   <name>.calls            number of calls so far
//   <name>.<k>.args         arguments of call k, one per line
//   <name>.<k>.script       what call k does (else <name>.script, else
//                           "read-input"), one command per line:
//     read-input            save standard input to <name>.<k>.input
//     drain-input           read standard input, save its size to
//                           <name>.<k>.input-size
//     copy-input            copy standard input to standard output
//     close-input           close standard input unread
//     out TEXT / err TEXT   write TEXT (with \n, \r, \t, \\ escapes)
//     out-file F / err-file F   write the contents of file F of the folder
//     out-lines N / err-lines N write N bytes as lines of 100 bytes
//     out-run N / err-run N     write N bytes of 'y' without a line feed
//     sleep N               write the process id to <name>.<k>.sleeping, sleep
//                           N seconds, then write <name>.<k>.woke
//     kill N                end by signal N
//     exit N                end with status N
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "stand_in_io.h"

namespace zorvan::test_support {
namespace {

std::string folder;
std::string name;
int call = 0;

std::string Path(const std::string& file) {
  return folder + "/" + file;
}

// Reads standard input to its end, handing each chunk on.
template <typename OnChunk>
void ReadInput(OnChunk&& on_chunk) {
  std::vector<char> buffer(1 << 20);
  while (true) {
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got == 0) return;
    if (got < 0) {
      if (errno == EINTR) continue;
      std::_Exit(121);
    }
    on_chunk(buffer.data(), static_cast<size_t>(got));
  }
}

void WriteLines(int fd, size_t bytes) {
  std::string block;
  for (int i = 0; i < 1024; ++i) block += std::string(99, 'x') + '\n';
  while (bytes > 0) {
    const size_t n = bytes < block.size() ? bytes : block.size();
    WriteAll(fd, block.data(), n);
    bytes -= n;
  }
}

void Run(const std::string& command, const std::string& argument) {
  const std::string prefix = name + "." + std::to_string(call);
  if (command == "read-input") {
    std::string input;
    ReadInput([&](const char* data, size_t size) { input.append(data, size); });
    WriteFile(Path(prefix + ".input"), input);
  } else if (command == "drain-input") {
    size_t total = 0;
    ReadInput([&](const char*, size_t size) { total += size; });
    WriteFile(Path(prefix + ".input-size"), std::to_string(total));
  } else if (command == "copy-input") {
    // Moves the pages from pipe to pipe where it can, copies otherwise.
    while (true) {
      const ssize_t moved = ::splice(STDIN_FILENO, nullptr, STDOUT_FILENO, nullptr, 1 << 20, SPLICE_F_MOVE);
      if (moved == 0) return;
      if (moved < 0) break;
    }
    ReadInput([](const char* data, size_t size) { WriteAll(STDOUT_FILENO, data, size); });
  } else if (command == "close-input") {
    ::close(STDIN_FILENO);
  } else if (command == "out" || command == "err") {
    WriteAll(command == "out" ? STDOUT_FILENO : STDERR_FILENO, Unescape(argument));
  } else if (command == "out-file" || command == "err-file") {
    std::string text;
    if (!ReadFile(Path(argument), text)) std::_Exit(122);
    WriteAll(command == "out-file" ? STDOUT_FILENO : STDERR_FILENO, text);
  } else if (command == "out-lines" || command == "err-lines") {
    WriteLines(command == "out-lines" ? STDOUT_FILENO : STDERR_FILENO, std::stoull(argument));
  } else if (command == "out-run" || command == "err-run") {
    const std::string block(1 << 20, 'y');
    for (size_t left = std::stoull(argument); left > 0;) {
      const size_t n = left < block.size() ? left : block.size();
      WriteAll(command == "out-run" ? STDOUT_FILENO : STDERR_FILENO, block.data(), n);
      left -= n;
    }
  } else if (command == "sleep") {
    WriteFile(Path(prefix + ".sleeping"), std::to_string(::getpid()));
    ::sleep(static_cast<unsigned>(std::stoul(argument)));
    WriteFile(Path(prefix + ".woke"), "");
  } else if (command == "kill") {
    const int signal_number = std::stoi(argument);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  } else if (command == "exit") {
    std::_Exit(std::stoi(argument));
  } else {
    std::_Exit(123);
  }
}

}  // namespace

int RunScripted(const std::string& folder_path, const std::string& program, int argc, char** argv) {
  folder = folder_path;
  name = program;

  std::string calls;
  if (ReadFile(Path(name + ".calls"), calls)) call = std::stoi(calls);
  WriteFile(Path(name + ".calls"), std::to_string(call + 1));

  std::string args;
  for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
  WriteFile(Path(name + "." + std::to_string(call) + ".args"), args);

  std::string script;
  if (!ReadFile(Path(name + "." + std::to_string(call) + ".script"), script) &&
      !ReadFile(Path(name + ".script"), script)) {
    script = "read-input\n";
  }
  std::istringstream lines(script);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const size_t blank = line.find(' ');
    Run(line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  return 0;
}

}  // namespace zorvan::test_support

#include "config/kubectl_context.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

extern char** environ;

namespace zorvan::config {
namespace {

// The executable's path from PATH. A match relative to the working directory
// (an empty or relative PATH entry) is refused rather than run.
std::optional<std::string> FindOnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::string_view entries(path);
  for (;;) {
    size_t colon = entries.find(':');
    std::string_view directory = entries.substr(0, colon);
    std::string candidate(directory.empty() ? std::string_view(".") : directory);
    candidate += '/';
    candidate += name;
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && (info.st_mode & 0111) != 0 &&
        ::access(candidate.c_str(), X_OK) == 0) {
      if (candidate[0] != '/') return std::nullopt;
      return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    entries.remove_prefix(colon + 1);
  }
}

// Runs the program with its standard output and error captured together and
// its input at /dev/null; the output when it exits with status 0.
// TODO(cluster): fold into the shared process runner of src/cluster.
std::optional<std::string> RunCaptured(const std::vector<std::string>& arguments) {
  std::optional<std::string> program = FindOnPath(arguments[0]);
  if (!program) return std::nullopt;

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawned = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }

  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t count = ::read(pipe_fds[0], buffer, sizeof(buffer));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(buffer, static_cast<size_t>(count));
  }
  ::close(pipe_fds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return output;
}

// Length of the white-space character at text[i] (ASCII and Unicode spaces),
// or 0.
size_t SpaceAt(std::string_view text, size_t i) {
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view space : kWide) {
    if (text.substr(i, space.size()) == space) return space.size();
  }
  return 0;
}

size_t SpaceEndingAt(std::string_view text, size_t end) {
  for (size_t length = 1; length <= 3 && length <= end; ++length) {
    if (SpaceAt(text, end - length) == length) return length;
  }
  return 0;
}

std::string TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = SpaceAt(text, begin);
    if (length == 0) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t length = SpaceEndingAt(text, end);
    if (length == 0) break;
    end -= length;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string KubectlCurrentContext() {
  std::optional<std::string> output = RunCaptured({"kubectl", "config", "current-context"});
  if (!output) return "";
  return TrimSpace(*output);
}

}  // namespace zorvan::config

/*
 * Starts a program with fork and execve, its input being /dev/null. Control passes to whileRunning
 * between the start and the first read, so a caller can signal the process while it works. Both
 * output streams are then drained together through pipes until they end, and only after that is
 * the process reaped for its status.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace zorvan::e2e {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& words,
                      const std::string& workingDirectory, const std::vector<std::string>& environment,
                      const WhileRunning& whileRunning, StandardOutput standardOutput) {
  int out[2], err[2], gone[2];
  if (pipe(out) != 0 || pipe(err) != 0 || pipe(gone) != 0) std::abort();
  // With the read end closed before the fork, a write to gone[1] meets a broken pipe.
  close(gone[0]);
  std::vector<std::string> env = environment;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);

  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    if (standardOutput == StandardOutput::kFull) dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    if (standardOutput == StandardOutput::kBrokenPipe) dup2(gone[1], STDOUT_FILENO);
    close(out[0]), close(err[0]), close(out[1]), close(err[1]), close(gone[1]);
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must drop its own write ends, or read would not report end of file after the
  // program exits.
  close(out[1]), close(err[1]), close(gone[1]);
  if (whileRunning) whileRunning(pid);

  ProgramRun run;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A finished stream has fd -1, which poll ignores, while the other is still drained.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program killed by SIGTERM, signal 15, yields 143, as in a shell.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace zorvan::e2e

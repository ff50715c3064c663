#include "cluster/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "cluster/exit_text.h"
#include "cluster/line_splitter.h"
#include "cluster/path_lookup.h"
#include "cluster/signals.h"
#include "log/output.h"

extern char** environ;

namespace zorvan::cluster {
namespace {

constexpr size_t kReadChunkBytes = size_t{1024} * 1024;
constexpr int kBulkPipeBytes = 1024 * 1024;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes and reports the error of close(2), or 0.
  int Close() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return 0;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Result<Pipe> MakePipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error("pipe2: " + ErrnoText(errno));
  return Pipe{Fd(fds[0]), Fd(fds[1])};
}

// A pipe that carries a whole manifest or kubectl's echo of it: a larger
// buffer saves most of the switches between us and the child. Where the
// system refuses, the pipe keeps its size.
Result<Pipe> MakeBulkPipe() {
  Result<Pipe> pipe = MakePipe();
  if (pipe.ok()) ::fcntl(pipe->write.get(), F_SETPIPE_SZ, kBulkPipeBytes);
  return pipe;
}

// Keeps SIGPIPE from ending the program while it writes to a child that has
// stopped reading (the write fails with EPIPE instead) or echoes to a closed
// standard error. The signal is blocked in this thread only for the run, and
// one raised meanwhile is taken off again before it is unblocked.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &block, &previous_mask_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        sigset_t only_pipe;
        sigemptyset(&only_pipe);
        sigaddset(&only_pipe, SIGPIPE);
        const timespec no_wait{0, 0};
        while (::sigtimedwait(&only_pipe, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  // The mask the program had, for the child to start with.
  const sigset_t& previous_mask() const { return previous_mask_; }

 private:
  sigset_t previous_mask_;
  bool was_pending_ = false;
};

// The child's end of its three standard streams.
struct ChildStreams {
  int stdin_fd = -1;  // -1: /dev/null
  int stdout_fd;
  int stderr_fd;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  explicit SpawnAttributes(const sigset_t& mask) {
    ::posix_spawnattr_init(&attributes_);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes_, &mask);
    ::posix_spawnattr_setsigdefault(&attributes_, &default_signals);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

Result<pid_t> Spawn(const std::vector<std::string>& argv, const ChildStreams& streams, const sigset_t& mask) {
  if (argv.empty()) return Error("exec: no command");
  Result<std::string> path = LookPath(argv[0]);
  if (!path.ok()) return path.error();

  FileActions actions;
  if (streams.stdin_fd < 0) {
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  } else {
    ::posix_spawn_file_actions_adddup2(actions.get(), streams.stdin_fd, STDIN_FILENO);
  }
  ::posix_spawn_file_actions_adddup2(actions.get(), streams.stdout_fd, STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(actions.get(), streams.stderr_fd, STDERR_FILENO);
  SpawnAttributes attributes(mask);

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // Once a signal has been passed on, nothing more is started.
  const TerminationSignalsHeld held;
  if (const int signal_number = ReceivedSignal(); signal_number != 0) {
    return Error("received signal: " + SignalName(signal_number));
  }
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, path->c_str(), actions.get(), attributes.get(), args.data(), environ);
  if (error != 0) return Error("fork/exec " + *path + ": " + ErrnoText(error));
  SetSignalledChild(pid);
  return pid;
}

// Waits for the child and describes an unsuccessful end; `exit_code`, when
// given, gets the status the child exited with (0 when a signal ended it).
RunOutcome Reap(pid_t pid, int* exit_code = nullptr) {
  // The child stays a zombie until it is no longer the one that signals are
  // passed on to, so that they can never reach another process of its id.
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  SetSignalledChild(0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return RunFailure{RunStep::kExit, Error("wait: " + ErrnoText(errno))};
  }
  if (exit_code != nullptr) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  return RunFailure{RunStep::kExit, Error(DescribeWaitStatus(status))};
}

// One output stream of the child being read.
struct Source {
  Fd fd;
  std::function<void(std::string_view)> on_data;
  std::function<void()> on_end;
  std::optional<Error> read_error;
};

// Writes the child's input from a thread of its own and closes it, so that
// writing and reading the child's output go on side by side. `done_fd`
// becomes readable once it has finished, well or not.
class InputWriter {
 public:
  InputWriter(Fd input_fd, std::span<const std::string_view> input)
      : fd_(std::move(input_fd)), input_(input) {
    if (std::all_of(input_.begin(), input_.end(), [](std::string_view piece) { return piece.empty(); })) {
      Close();
      return;
    }
    done_ = Fd(::eventfd(0, EFD_CLOEXEC));
    try {
      thread_ = std::thread([this] {
        Write();
        const uint64_t one = 1;
        while (done_.valid() && ::write(done_.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
      });
    } catch (const std::system_error& e) {
      failure_ = RunFailure{RunStep::kWriteInput, Error(e.what())};
      fd_.Reset();
    }
  }
  ~InputWriter() { Join(); }
  InputWriter(const InputWriter&) = delete;
  InputWriter& operator=(const InputWriter&) = delete;

  // Readable when the writer has finished; -1 when there is no such
  // signal and the writer is only heard of when Finish waits for it.
  int done_fd() const { return thread_.joinable() && done_.valid() ? done_.get() : -1; }
  bool failed_at_start() const { return !thread_.joinable() && failure_.has_value(); }

  // Waits for the writer and tells how it went.
  RunOutcome Finish() {
    Join();
    return failure_;
  }

 private:
  void Write() {
    if (const int error = log::WriteAllPieces(fd_.get(), input_); error != 0) {
      if (error == EPIPE) TakeOwnSigpipe();
      failure_ = RunFailure{RunStep::kWriteInput, Error("write |1: " + ErrnoText(error))};
      fd_.Reset();
      return;
    }
    Close();
  }
  void Close() {
    if (const int error = fd_.Close(); error != 0) {
      failure_ = RunFailure{RunStep::kCloseInput, Error("close |1: " + ErrnoText(error))};
    }
  }
  // The failed write raised SIGPIPE for this thread, where it is blocked;
  // take it off so it can never reach the program.
  static void TakeOwnSigpipe() {
    sigset_t only_pipe;
    sigemptyset(&only_pipe);
    sigaddset(&only_pipe, SIGPIPE);
    const timespec no_wait{0, 0};
    while (::sigtimedwait(&only_pipe, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  Fd fd_;
  std::span<const std::string_view> input_;
  Fd done_;
  RunOutcome failure_;
  std::thread thread_;
};

// Reads the child's output streams until they end, all at once, so that the
// child can never stall on a full pipe. With an input writer, returns as
// soon as it has failed.
RunOutcome Pump(InputWriter* writer, Source* sources, size_t source_count) {
  std::unique_ptr<char[]> buffer(new char[kReadChunkBytes]);
  if (writer != nullptr && writer->failed_at_start()) return writer->Finish();
  int done_fd = writer == nullptr ? -1 : writer->done_fd();
  while (true) {
    pollfd polls[3];
    Source* polled[3];
    nfds_t count = 0;
    if (done_fd >= 0) {
      polls[count] = {done_fd, POLLIN, 0};
      polled[count++] = nullptr;
    }
    for (size_t i = 0; i < source_count; ++i) {
      if (!sources[i].fd.valid()) continue;
      polls[count] = {sources[i].fd.get(), POLLIN, 0};
      polled[count++] = &sources[i];
    }
    if (count == 0) return std::nullopt;
    if (::poll(polls, count, -1) < 0) {
      if (errno == EINTR) continue;
      return RunFailure{RunStep::kWriteInput, Error("poll: " + ErrnoText(errno))};
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (polls[i].revents == 0) continue;
      if (polled[i] == nullptr) {
        done_fd = -1;
        if (RunOutcome failure = writer->Finish()) return failure;
        continue;
      }
      Source& source = *polled[i];
      const ssize_t got = ::read(source.fd.get(), buffer.get(), kReadChunkBytes);
      if (got > 0) {
        source.on_data(std::string_view(buffer.get(), static_cast<size_t>(got)));
        continue;
      }
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        source.read_error = Error("read |0: " + ErrnoText(errno));
      }
      source.fd.Reset();
      source.on_end();
    }
  }
}

// Writes runs of echoed lines with as few writes and copies as it can: lines
// that lie one after the other in the read buffer, each with its line feed,
// go out as one piece straight from there. While holding, the lines are kept
// instead, to be written when Release is called.
class EchoWriter {
 public:
  explicit EchoWriter(bool holding = false) : holding_(holding) {}

  void Release() {
    Flush();
    holding_ = false;
    if (held_.empty()) return;
    log::WriteStderr(held_);
    std::string().swap(held_);
  }

  void Line(std::string_view line, bool lf_follows) {
    if (lf_follows) {
      FlushStaged();
      if (span_size_ != 0 && span_begin_ + span_size_ == line.data()) {
        span_size_ += line.size() + 1;
      } else {
        FlushSpan();
        span_begin_ = line.data();
        span_size_ = line.size() + 1;
      }
      return;
    }
    FlushSpan();
    staged_.append(line);
    staged_ += '\n';
  }
  // Complete lines, each with its line feed, lying one after the other.
  void Lines(std::string_view lines) { Line(lines.substr(0, lines.size() - 1), true); }
  void Flush() {
    FlushSpan();
    FlushStaged();
  }

 private:
  void Emit(std::string_view text) {
    if (holding_) {
      held_.append(text);
    } else {
      log::WriteStderr(text);
    }
  }
  void FlushSpan() {
    if (span_size_ == 0) return;
    Emit(std::string_view(span_begin_, span_size_));
    span_size_ = 0;
  }
  void FlushStaged() {
    if (staged_.empty()) return;
    Emit(staged_);
    staged_.clear();
  }

  bool holding_;
  std::string held_;
  const char* span_begin_ = nullptr;
  size_t span_size_ = 0;
  std::string staged_;
};

// One output stream cut into lines, filtered and echoed.
class LineEcho {
 public:
  LineEcho(const LineFilter& filter, EchoWriter& writer) : filter_(filter), writer_(writer) {}

  void Feed(std::string_view chunk) {
    const auto take = [this](std::string_view line, bool lf_follows) { Take(line, lf_follows); };
    if (filter_) {
      splitter_.Feed(chunk, take);
    } else {
      splitter_.FeedRuns(
          chunk, [this](std::string_view lines) { writer_.Lines(lines); }, take);
    }
    writer_.Flush();
  }
  void Finish() {
    splitter_.Finish([this](std::string_view line, bool lf_follows) { Take(line, lf_follows); });
    writer_.Flush();
  }
  const std::optional<Error>& error() const { return splitter_.error(); }

 private:
  void Take(std::string_view line, bool lf_follows) {
    if (!filter_ || filter_(line)) writer_.Line(line, lf_follows);
  }

  const LineFilter& filter_;
  EchoWriter& writer_;
  LineSplitter splitter_;
};

}  // namespace

EchoedRun RunEchoingLines(const std::vector<std::string>& argv, std::string_view input,
                          const LineFilter& stdout_filter, const LineFilter& stderr_filter) {
  return RunEchoingLines(argv, std::span<const std::string_view>(&input, 1), stdout_filter, stderr_filter);
}

namespace {

// What becomes of the child's output stream in a run fed with input: each
// chunk as it arrives, then the end, which tells why the output could not be
// handled in full, if it could not.
struct OutputHandling {
  std::function<void(std::string_view)> on_data;
  std::function<std::optional<Error>()> on_end;
};

EchoedRun RunFed(const std::vector<std::string>& argv, std::span<const std::string_view> input,
                 const OutputHandling& output, const LineFilter& stderr_filter) {
  EchoedRun run;
  Result<Pipe> out_pipe = MakeBulkPipe();
  if (!out_pipe.ok()) {
    run.outcome = RunFailure{RunStep::kStdoutPipe, out_pipe.error()};
    return run;
  }
  Result<Pipe> err_pipe = MakePipe();
  if (!err_pipe.ok()) {
    run.outcome = RunFailure{RunStep::kStderrPipe, err_pipe.error()};
    return run;
  }
  Result<Pipe> in_pipe = MakeBulkPipe();
  if (!in_pipe.ok()) {
    run.outcome = RunFailure{RunStep::kStdinPipe, in_pipe.error()};
    return run;
  }

  SigpipeBlock sigpipe_block;
  Result<pid_t> pid =
      Spawn(argv, ChildStreams{in_pipe->read.get(), out_pipe->write.get(), err_pipe->write.get()},
            sigpipe_block.previous_mask());
  in_pipe->read.Reset();
  out_pipe->write.Reset();
  err_pipe->write.Reset();
  if (!pid.ok()) {
    run.outcome = RunFailure{RunStep::kStart, pid.error()};
    return run;
  }

  // Error lines are cut and filtered as they arrive, but those that arrive
  // while the output stream is still open are held back, so that every
  // output line is echoed before any error line. Lines that are not echoed,
  // and the rest of an over-long line, are never kept.
  EchoWriter err_writer(/*holding=*/true);
  LineEcho err_echo(stderr_filter, err_writer);
  std::optional<Error> output_error;

  Source sources[2];
  sources[0].fd = std::move(out_pipe->read);
  sources[0].on_data = output.on_data;
  sources[0].on_end = [&] {
    output_error = output.on_end();
    err_writer.Release();
  };
  sources[1].fd = std::move(err_pipe->read);
  sources[1].on_data = [&](std::string_view chunk) { err_echo.Feed(chunk); };
  sources[1].on_end = [&] { err_echo.Finish(); };

  InputWriter input_writer(std::move(in_pipe->write), input);
  RunOutcome pumped = Pump(&input_writer, sources, 2);
  if (!pumped) pumped = input_writer.Finish();
  if (pumped) {
    for (Source& source : sources) source.fd.Reset();
    Reap(*pid);
    run.outcome = std::move(pumped);
    return run;
  }
  run.stdout_read_error = sources[0].read_error ? sources[0].read_error : output_error;
  run.stderr_read_error = sources[1].read_error ? sources[1].read_error : err_echo.error();
  run.outcome = Reap(*pid, &run.exit_code);
  return run;
}

}  // namespace

EchoedRun RunEchoingLines(const std::vector<std::string>& argv, std::span<const std::string_view> input,
                          const LineFilter& stdout_filter, const LineFilter& stderr_filter) {
  EchoWriter out_writer;
  LineEcho out_echo(stdout_filter, out_writer);
  const OutputHandling echoed{[&](std::string_view chunk) { out_echo.Feed(chunk); },
                              [&] {
                                out_echo.Finish();
                                return out_echo.error();
                              }};
  return RunFed(argv, input, echoed, stderr_filter);
}

EchoedRun RunPassingOutput(const std::vector<std::string>& argv, std::span<const std::string_view> input,
                           const LineFilter& stderr_filter) {
  // Once our own output has failed, the rest is read and dropped so that
  // the child is never left stalled.
  Status written = Ok();
  const OutputHandling passed{[&](std::string_view chunk) {
                                if (written) written = log::PrintStdout(chunk);
                              },
                              [&]() -> std::optional<Error> {
                                if (written) return std::nullopt;
                                return written.error();
                              }};
  return RunFed(argv, input, passed, stderr_filter);
}

namespace {

// A started child whose standard output and error come through pipes of
// their own; `failure` names the step that went wrong instead.
struct PipedChild {
  pid_t pid = -1;
  Fd out;
  Fd err;
  RunOutcome failure;
};

PipedChild StartPiped(const std::vector<std::string>& argv, const SigpipeBlock& sigpipe_block) {
  PipedChild child;
  Result<Pipe> out_pipe = MakePipe();
  if (!out_pipe.ok()) {
    child.failure = RunFailure{RunStep::kStdoutPipe, out_pipe.error()};
    return child;
  }
  Result<Pipe> err_pipe = MakePipe();
  if (!err_pipe.ok()) {
    child.failure = RunFailure{RunStep::kStderrPipe, err_pipe.error()};
    return child;
  }
  Result<pid_t> pid = Spawn(argv, ChildStreams{-1, out_pipe->write.get(), err_pipe->write.get()},
                            sigpipe_block.previous_mask());
  if (!pid.ok()) {
    child.failure = RunFailure{RunStep::kStart, pid.error()};
    return child;
  }
  child.pid = *pid;
  child.out = std::move(out_pipe->read);
  child.err = std::move(err_pipe->read);
  return child;
}

}  // namespace

CapturedRun RunCapturing(const std::vector<std::string>& argv) {
  CapturedRun run;
  SigpipeBlock sigpipe_block;
  PipedChild child = StartPiped(argv, sigpipe_block);
  if (child.failure) {
    run.outcome = std::move(child.failure);
    return run;
  }
  Source sources[2];
  sources[0].fd = std::move(child.out);
  sources[0].on_data = [&](std::string_view chunk) { run.out.append(chunk); };
  sources[0].on_end = [] {};
  sources[1].fd = std::move(child.err);
  sources[1].on_data = [&](std::string_view chunk) { run.err.append(chunk); };
  sources[1].on_end = [] {};
  RunOutcome pumped = Pump(nullptr, sources, 2);
  run.outcome = Reap(child.pid);
  if (pumped && !run.outcome) run.outcome = std::move(pumped);
  return run;
}

namespace {

// Reads the output stream on demand, taking in whatever the error stream
// holds each time it waits, so that neither pipe can fill up and stall the
// child.
class PulledOutput {
 public:
  PulledOutput(Fd out, Fd err, std::string& err_text)
      : out_(std::move(out)), err_(std::move(err)), err_text_(err_text), buffer_(new char[kReadChunkBytes]) {}

  std::string_view Next() {
    while (out_.valid()) {
      pollfd polls[2] = {{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}};
      const nfds_t count = err_.valid() ? 2 : 1;
      if (::poll(polls, count, -1) < 0) {
        if (errno == EINTR) continue;
        out_.Reset();
        break;
      }
      if (count == 2 && polls[1].revents != 0) ReadError();
      if (polls[0].revents == 0) continue;
      const ssize_t got = ::read(out_.get(), buffer_.get(), kReadChunkBytes);
      if (got > 0) return std::string_view(buffer_.get(), static_cast<size_t>(got));
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      out_.Reset();
    }
    return {};
  }

  // Drops the rest of the output and takes in the rest of the error stream.
  void Drain() {
    while (!Next().empty()) {
    }
    while (err_.valid()) ReadError();
  }

 private:
  void ReadError() {
    const ssize_t got = ::read(err_.get(), buffer_.get(), kReadChunkBytes);
    if (got > 0) {
      err_text_.append(buffer_.get(), static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      err_.Reset();
    }
  }

  Fd out_;
  Fd err_;
  std::string& err_text_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace

StreamedRun RunReadingOutput(const std::vector<std::string>& argv,
                             const std::function<void(const OutputPull&)>& read_output) {
  StreamedRun run;
  SigpipeBlock sigpipe_block;
  PipedChild child = StartPiped(argv, sigpipe_block);
  if (child.failure) {
    run.outcome = std::move(child.failure);
    return run;
  }
  PulledOutput output(std::move(child.out), std::move(child.err), run.err);
  read_output([&output] { return output.Next(); });
  output.Drain();
  run.outcome = Reap(child.pid);
  return run;
}

CombinedRun RunCapturingCombined(const std::vector<std::string>& argv) {
  CombinedRun run;
  Result<Pipe> pipe = MakePipe();
  if (!pipe.ok()) {
    run.outcome = RunFailure{RunStep::kStdoutPipe, pipe.error()};
    return run;
  }
  SigpipeBlock sigpipe_block;
  Result<pid_t> pid =
      Spawn(argv, ChildStreams{-1, pipe->write.get(), pipe->write.get()}, sigpipe_block.previous_mask());
  pipe->write.Reset();
  if (!pid.ok()) {
    run.outcome = RunFailure{RunStep::kStart, pid.error()};
    return run;
  }
  Source source;
  source.fd = std::move(pipe->read);
  source.on_data = [&](std::string_view chunk) { run.text.append(chunk); };
  source.on_end = [] {};
  RunOutcome pumped = Pump(nullptr, &source, 1);
  run.outcome = Reap(*pid);
  if (pumped && !run.outcome) run.outcome = std::move(pumped);
  return run;
}

RunOutcome RunPassingThrough(const std::vector<std::string>& argv) {
  SigpipeBlock sigpipe_block;
  Result<pid_t> pid =
      Spawn(argv, ChildStreams{-1, STDERR_FILENO, STDERR_FILENO}, sigpipe_block.previous_mask());
  if (!pid.ok()) return RunFailure{RunStep::kStart, pid.error()};
  return Reap(*pid);
}

}  // namespace zorvan::cluster

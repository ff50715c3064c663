#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::cluster {

// The child processes of the program: started without a shell from an
// argument vector whose first entry is looked up on $PATH, with our
// environment and working directory, and always waited for. A child leads a
// process group of its own, so that a signal passed on reaches what it starts
// in turn, unless we run in the foreground of a terminal: there it stays in
// our job, where Ctrl-C reaches it anyway and a credential prompt can read
// the terminal.

// Where a run failed. The callers put their own words around the cause.
enum class RunStep {
  kStdoutPipe,  // setting up the pipe of the child's standard output
  kStderrPipe,
  kStdinPipe,
  kStart,       // lookup on $PATH or start of the program
  kWriteInput,  // writing the input text
  kCloseInput,  // closing the child's standard input
  kExit,        // the child ended unsuccessfully ("exit status 1")
  kTimeout,     // the child was stopped at the end of its time limit
};

struct RunFailure {
  RunStep step;
  Error cause;
};

// Empty when the child was started, fed and ended with status 0.
using RunOutcome = std::optional<RunFailure>;

// When a run is given up: past `end` the child is killed (with the process
// group it leads, if it leads one) and the run fails at RunStep::kTimeout
// with `failure` as its cause. The default never ends.
struct TimeLimit {
  std::chrono::steady_clock::time_point end = std::chrono::steady_clock::time_point::max();
  std::string failure;
};

// Decides for one line of the child's output whether it is echoed to our
// standard error. An empty filter echoes every line.
using LineFilter = std::function<bool(std::string_view line)>;

struct EchoedRun {
  RunOutcome outcome;
  // The status the child exited with; 0 when it succeeded or a signal
  // ended it.
  int exit_code = 0;
  // Why reading a stream stopped early, such as an over-long line; the rest
  // of that stream was read and discarded.
  std::optional<Error> stdout_read_error;
  std::optional<Error> stderr_read_error;
};

// Writes `input` to the child's standard input and closes it, and echoes
// the child's output lines to our standard error: every output line as it
// arrives, then every error-stream line (those that arrive earlier are held
// back until the output stream ends). Lines are cut by LineSplitter. After a
// failure to write or close the input nothing more is read or echoed.
EchoedRun RunEchoingLines(const std::vector<std::string>& argv, std::string_view input,
                          const LineFilter& stdout_filter, const LineFilter& stderr_filter);
// The same with the input in pieces, written in order with writev.
EchoedRun RunEchoingLines(const std::vector<std::string>& argv, std::span<const std::string_view> input,
                          const LineFilter& stdout_filter, const LineFilter& stderr_filter);

// As RunEchoingLines, but the child's output stream is passed on to our
// standard output byte for byte, as it arrives. stdout_read_error also tells
// when our standard output could not take it all.
EchoedRun RunPassingOutput(const std::vector<std::string>& argv, std::span<const std::string_view> input,
                           const LineFilter& stderr_filter);

struct CapturedRun {
  RunOutcome outcome;
  std::string out;
  std::string err;
};

// Runs with no input and collects both output streams, each on its own.
CapturedRun RunCapturing(const std::vector<std::string>& argv, const TimeLimit& limit = {});

// Hands out the child's output stream piece by piece as it is asked for;
// an empty piece once the stream has ended.
using OutputPull = std::function<std::string_view()>;

struct StreamedRun {
  RunOutcome outcome;
  std::string err;
};

// Runs with no input; `read_output` pulls the output stream while the error
// stream is collected on the side. Output left unread is read and dropped
// before the child is waited for, so the child never stalls on a full pipe.
StreamedRun RunReadingOutput(const std::vector<std::string>& argv,
                             const std::function<void(const OutputPull&)>& read_output,
                             const TimeLimit& limit = {});

struct CombinedRun {
  RunOutcome outcome;
  std::string text;  // both streams, in the order the child wrote them
};

// Runs with no input and collects both output streams together.
CombinedRun RunCapturingCombined(const std::vector<std::string>& argv, const TimeLimit& limit = {});

// Whether this process is in the foreground job of its controlling terminal.
bool InForegroundOfTerminal();

// Runs with no input; the child's standard output and standard error both go
// straight to our standard error.
RunOutcome RunPassingThrough(const std::vector<std::string>& argv);

}  // namespace zorvan::cluster

/*
 * Starts children through the run functions and checks what comes back: the captured or echoed
 * text, the step at which a run failed and the words of its cause. Most tests first give the name
 * kubectl a script of small steps (out, err, sleep, exit) and then run that name. Tests of echoed
 * output put a CapturedStream on the descriptor before the run and call Finish after it, so the
 * order of these calls matters. The exit text and path lookup tests start no child at all.
 */
#include "cluster/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cluster/exit_text.h"
#include "cluster/path_lookup.h"
#include "support/captured_stream.h"
#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using test_support::CapturedStream;

// The statuses are written in the encoding that wait uses on Linux: the exit code in the second
// byte, the signal in the low seven bits, and 0x80 for a core dump. So 1 << 8, which is 256, reads
// as exit status 1, while a plain 9 reads as a kill. Signal 40 has no name and is told by its
// number.
TEST(ExitTextTest, DescribesHowAChildEnded) {
  struct Case {
    int wait_status;
    const char* text;
  } cases[] = {
      {1 << 8, "exit status 1"},
      {255 << 8, "exit status 255"},
      {SIGKILL, "signal: killed"},
      {SIGTERM, "signal: terminated"},
      {SIGINT, "signal: interrupt"},
      {SIGABRT, "signal: aborted"},
      {SIGPIPE, "signal: broken pipe"},
      {SIGHUP, "signal: hangup"},
      {SIGSEGV | 0x80, "signal: segmentation fault (core dumped)"},
      {40, "signal: signal 40"},
  };
  for (const Case& c : cases) EXPECT_EQ(DescribeWaitStatus(c.wait_status), c.text);
}

TEST(ExitTextTest, ErrnoTextIsLowerCase) {
  EXPECT_EQ(ErrnoText(EPIPE), "broken pipe");
  EXPECT_EQ(ErrnoText(EACCES), "permission denied");
  EXPECT_EQ(ErrnoText(ENOEXEC), "exec format error");
}

class ProcessTest : public test_support::StandInTest {};

TEST_F(ProcessTest, LookPathFindsOnlyExecutableFiles) {
  const std::string first = folder_ + "/first";
  std::filesystem::create_directory(first);
  WriteFile("first/kubectl", "not executable");
  // A directory usually carries execute bits too, so a lookup that checked the permission alone
  // would stop here and not go on to bin/oc.
  std::filesystem::create_directory(first + "/oc");
  ::setenv("PATH", (first + ":" + folder_ + "/bin").c_str(), 1);
  EXPECT_EQ(LookPath("kubectl").value(), folder_ + "/bin/kubectl");
  EXPECT_EQ(LookPath("oc").value(), folder_ + "/bin/oc");

  ::setenv("PATH", "", 1);
  EXPECT_EQ(LookPath("kubectl").error().message(), "exec: \"kubectl\": executable file not found in $PATH");
  ::setenv("PATH", "bin", 1);
  // The relative entry "bin" is resolved against the working directory, so from here it does lead
  // to a kubectl. The lookup has to refuse that match with a message of its own, not report it as
  // missing.
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  EXPECT_EQ(LookPath("kubectl").error().message(),
            "exec: \"kubectl\": cannot run executable found relative to current directory");
  // The working directory belongs to the whole process, so it is moved out of the test's folder
  // before other tests run.
  ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(ProcessTest, StartFailures) {
  HidePrograms();
  CapturedRun run = RunCapturing({"kubectl", "get", "crd"});
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->step, RunStep::kStart);
  EXPECT_EQ(run.outcome->cause.message(), "exec: \"kubectl\": executable file not found in $PATH");

  // Found, but not a program the system can run.
  const std::string bin = folder_ + "/junk";
  std::filesystem::create_directory(bin);
  WriteFile("junk/kubectl", "\x01\x02\x03 not a program");
  // Without the execute bit the lookup would pass the file over and report it as not found. With
  // it the failure comes from exec, which knows no format that begins with these bytes. Both count
  // as kStart.
  std::filesystem::permissions(bin + "/kubectl", std::filesystem::perms::owner_all);
  ::setenv("PATH", bin.c_str(), 1);
  RunOutcome outcome = RunPassingThrough({"kubectl"});
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->step, RunStep::kStart);
  EXPECT_EQ(outcome->cause.message(), "fork/exec " + bin + "/kubectl: exec format error");
}

TEST_F(ProcessTest, CapturesBothStreamsSeparatelyOrTogether) {
  Script("kubectl", "out o1\\n\nerr e1\\n\nout o2\\n\nerr e2\\n\nexit 3\n");
  CapturedRun separate = RunCapturing({"kubectl"});
  EXPECT_EQ(separate.out, "o1\no2\n");
  EXPECT_EQ(separate.err, "e1\ne2\n");
  ASSERT_TRUE(separate.outcome);
  EXPECT_EQ(separate.outcome->step, RunStep::kExit);
  EXPECT_EQ(separate.outcome->cause.message(), "exit status 3");

  // Only a shared text can show the order across the streams, o1 e1 o2 e2; the two separate
  // strings above cannot.
  CombinedRun together = RunCapturingCombined({"kubectl"});
  EXPECT_EQ(together.text, "o1\ne1\no2\ne2\n");
  ASSERT_TRUE(together.outcome);
  EXPECT_EQ(together.outcome->cause.message(), "exit status 3");
}

TEST_F(ProcessTest, ChildKilledBySignal) {
  Script("kubectl", "out partial\\n\nkill 9\n");
  CombinedRun run = RunCapturingCombined({"kubectl"});
  EXPECT_EQ(run.text, "partial\n");
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->cause.message(), "signal: killed");
}

// Past its limit a child is killed and waited for, whichever way its output
// is read, and what it wrote so far is kept; one that ends in time is not
// touched.
TEST_F(ProcessTest, AChildPastItsTimeLimitIsKilled) {
  const auto Limit = [](std::chrono::milliseconds time) {
    return TimeLimit{std::chrono::steady_clock::now() + time, "too slow"};
  };
  // Each entry makes its limit when it is called. Limits made along with the table would all run
  // from the same moment, and the first run would use up the 300 ms of the other two.
  const std::function<RunOutcome()> runs[] = {
      [&] { return RunCapturing({"kubectl"}, Limit(std::chrono::milliseconds(300))).outcome; },
      [&] { return RunCapturingCombined({"kubectl"}, Limit(std::chrono::milliseconds(300))).outcome; },
      [&] {
        return RunReadingOutput(
                   {"kubectl"},
                   [](const OutputPull& next) {
                     // The loop ends only on an empty piece, so the limit has to end a pull that
                     // is waiting on a silent child.
                     while (!next().empty()) {
                     }
                   },
                   Limit(std::chrono::milliseconds(300)))
            .outcome;
      },
  };
  for (size_t i = 0; i < std::size(runs); ++i) {
    SCOPED_TRACE(i);
    Script("kubectl", "out started\\n\nerr still going\\n\nsleep 60\n", static_cast<int>(i));
    RunOutcome outcome = runs[i]();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->step, RunStep::kTimeout);
    EXPECT_EQ(outcome->cause.message(), "too slow");
    const std::string sleeping = ReadFile("kubectl." + std::to_string(i) + ".sleeping");
    // The child may be killed before it has written this file, and std::stoi would throw on an
    // empty text.
    if (!sleeping.empty()) {
      // Signal 0 sends nothing and only asks whether the process exists. A killed process that
      // nobody has waited for still exists, so a failure here shows that it is gone for good.
      EXPECT_NE(::kill(std::stoi(sleeping), 0), 0);
    }
  }
  Script("kubectl", "out quick\\n\n");
  EXPECT_FALSE(RunCapturing({"kubectl"}, Limit(std::chrono::minutes(1))).outcome);
}

TEST_F(ProcessTest, PassThroughWritesBothStreamsToOurStderr) {
  Script("kubectl", "out to-out\\n\nerr to-err\\n\n");
  // Both descriptors are captured, so that the test can tell text that moved to standard error
  // from text that appears on both.
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  EXPECT_FALSE(RunPassingThrough({"kubectl"}));
  EXPECT_EQ(err.Finish(), "to-out\nto-err\n");
  EXPECT_EQ(out.Finish(), "");
}

TEST_F(ProcessTest, ChildGetsNoInputWhenNoneIsGiven) {
  Script("kubectl", "read-input\n");
  EXPECT_FALSE(RunCapturing({"kubectl"}).outcome);
  EXPECT_EQ(Input("kubectl"), "");
}

// The output is handed on untouched: no line is cut, no carriage return
// dropped, and the exit status is kept for the caller to judge.
TEST_F(ProcessTest, PassedOutputKeepsEveryByteAndTheExitStatus) {
  // The run of 70000 bytes has no line end and is longer than the 64 KiB at which line reading
  // gives up, so it would be cut if this path split lines.
  Script("kubectl", "copy-input\nerr warning\\n\nout-run 70000\nout tail\\r\\n\nexit 1\n");
  const std::string_view input[] = {"a\r\n", "b"};
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  EchoedRun run = RunPassingOutput({"kubectl"}, input, nullptr);
  EXPECT_EQ(out.Finish(), "a\r\nb" + std::string(70000, 'y') + "tail\r\n");
  EXPECT_EQ(err.Finish(), "warning\n");
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->cause.message(), "exit status 1");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(run.stdout_read_error);
}

TEST_F(ProcessTest, ChildThatStopsReadingFailsTheWriteWithoutKillingUs) {
  Script("kubectl", "close-input\nout bye\\n\n");
  // 8 MiB is far more than a pipe holds, so the write is still under way when the child closes its
  // end, and it fails with EPIPE.
  const std::string input(8 << 20, 'm');
  CapturedStream err(STDERR_FILENO);
  EchoedRun run = RunEchoingLines({"kubectl"}, input, nullptr, nullptr);
  err.Finish();
  ASSERT_TRUE(run.outcome);
  EXPECT_EQ(run.outcome->step, RunStep::kWriteInput);
  EXPECT_EQ(run.outcome->cause.message(), "write |1: broken pipe");
  // The child has been waited for, and no SIGPIPE is left waiting for us.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  sigset_t pending;
  // A blocked SIGPIPE stays pending after the failed write and would end the process as soon as it
  // was unblocked.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

TEST_F(ProcessTest, HugeErrorStreamBeforeReadingHugeInputDoesNotStall) {
  constexpr size_t kBytes = 100 << 20;
  // The child fills its error stream before it reads any input. If we wrote all input first and
  // read afterwards, both pipes would fill and each side would wait for the other.
  Script("kubectl", "err-lines " + std::to_string(kBytes) + "\ndrain-input\nout done\\n\n");
  const std::string input(kBytes, 'm');
  CapturedStream err(STDERR_FILENO);
  EchoedRun run = RunEchoingLines({"kubectl"}, input, nullptr, nullptr);
  // The 5 extra bytes are "done" and its line end.
  EXPECT_EQ(err.FinishSize(), kBytes + 5);
  EXPECT_FALSE(run.outcome);
  EXPECT_EQ(ReadFile("kubectl.0.input-size"), std::to_string(kBytes));
}

TEST_F(ProcessTest, HugeOutputWhileWritingHugeInputDoesNotStall) {
  constexpr size_t kBytes = 64000000;
  Script("kubectl",
         "out-lines " + std::to_string(kBytes) + "\nerr-lines " + std::to_string(kBytes) + "\ncopy-input\n");
  std::string input;
  // Each line is 8 bytes with "\r\n" and 7 once echoed with "\n" alone. The total must divide by 8
  // here and by 100 for the child's own lines, or the sums below would not come out even.
  for (size_t i = 0; i < kBytes / 8; ++i) input += "line-x\r\n";
  size_t echoed_lines = 0;
  CapturedStream err(STDERR_FILENO);
  EchoedRun run = RunEchoingLines(
      {"kubectl"}, input,
      [&](std::string_view) {
        ++echoed_lines;
        return true;
      },
      nullptr);
  // Output lines of 100 bytes, then the copied lines without their "\r",
  // then the error lines.
  EXPECT_EQ(err.FinishSize(), kBytes + kBytes / 8 * 7 + kBytes);
  // The filter sees the output stream alone: 640000 lines of 100 bytes and 8000000 copied ones.
  // The error lines are not counted.
  EXPECT_EQ(echoed_lines, kBytes / 100 + kBytes / 8);
  EXPECT_FALSE(run.outcome);
}

TEST_F(ProcessTest, FloodedErrorStreamIsNotKeptWhileTheOutputStreamIsOpen) {
  // One over-long error line while the output stream is still open: all of
  // it but the first 64 KiB is discarded, not held until the output ends,
  // and the lines after it are kept.
  constexpr size_t kBytes = 512 << 20;
  Script("kubectl",
         "out first\\n\nerr e\\n\nerr-run " + std::to_string(kBytes) + "\nerr \\nlater\\n\nout last\\n\n");
  rusage before;
  ::getrusage(RUSAGE_SELF, &before);
  CapturedStream err(STDERR_FILENO);
  EchoedRun run = RunEchoingLines({"kubectl"}, "", nullptr, nullptr);
  EXPECT_TRUE(err.Finish() == "first\nlast\ne\n" + std::string(65535, 'y') + "\nlater\n");
  rusage after;
  ::getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is a peak, and the bound is 131072 KiB, or 128 MiB. Holding the 512 MiB line would
  // go well past it.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 << 10);  // KiB
  // A cut line does not fail the run: the outcome stays empty, and only stderr_read_error tells of
  // it.
  EXPECT_FALSE(run.outcome);
  ASSERT_TRUE(run.stderr_read_error);
  EXPECT_EQ(run.stderr_read_error->message(), "bufio.Scanner: token too long");
}

}  // namespace
}  // namespace zorvan::cluster

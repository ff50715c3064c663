#include "log/logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zorvan::log {
namespace {

// Runs the body with standard error sent into a pipe and returns what was
// written there.
template <typename Body>
std::string CaptureStderr(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(fds[1], STDERR_FILENO);
  close(fds[1]);
  body();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  return out;
}

class LoggerTest : public testing::Test {
 protected:
  void TearDown() override { DebugEnabled = false; }
};

TEST_F(LoggerTest, LoggerAlwaysAppendsOneLineFeed) {
  EXPECT_EQ(CaptureStderr([] { Logger("Parsing file: x.yaml"); }), "Parsing file: x.yaml\n");
  EXPECT_EQ(CaptureStderr([] { Logger("ends\n"); }), "ends\n\n");
  EXPECT_EQ(CaptureStderr([] { Logger(""); }), "\n");
}

TEST_F(LoggerTest, DebugWritesNothingWhenSwitchIsOff) {
  EXPECT_EQ(CaptureStderr([] { Debug("hello ", 42); }), "");
}

TEST_F(LoggerTest, DebugNamesTheCallersBaseNameAndLine) {
  DebugEnabled = true;
  const int line = __LINE__ + 1;
  const std::string out = CaptureStderr([] { Debug("Processing template file: ", "templates/a.yaml"); });
  EXPECT_EQ(out, "DEBUG logger_test.cc:" + std::to_string(line) +
                     "  - Processing template file: templates/a.yaml\n");
}

TEST_F(LoggerTest, FormatMessage) {
  EXPECT_EQ(FormatMessage("DEBUG", "a/b/c", 42, "hello"), "DEBUG c:42  - hello");
  EXPECT_EQ(FormatMessage("DEBUG", "c", 7, "x"), "DEBUG c:7  - x");
  EXPECT_EQ(FormatMessage("DEBUG", "", 7, "x"), "DEBUG ???:0  - x");
}

}  // namespace
}  // namespace zorvan::log

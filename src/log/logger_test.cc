/*
 * Runs the logging calls inside CaptureStderr and compares the captured text with the exact bytes
 * expected. Debug lines carry the caller's line number, so the tests work it out from __LINE__.
 * The switches are globals shared by the tests, which is why the fixture resets them.
 */
#include "log/logger.h"

#include <gtest/gtest.h>

#include <string>

#include "support/captured_stream.h"

namespace zorvan::log {
namespace {

using test_support::CaptureStderr;

class LoggerTest : public testing::Test {
 protected:
  // Runs after a failed assertion too, so a switch turned on in one test cannot change the next.
  void TearDown() override {
    DebugEnabled = false;
    QuietEnabled = false;
  }
};

// --quiet leaves out the progress texts, and only those.
TEST_F(LoggerTest, ProgressIsLeftOutWhenQuiet) {
  EXPECT_EQ(CaptureStderr([] { Progress("Parsing file: x.yaml\n"); }), "Parsing file: x.yaml\n");
  QuietEnabled = true;
  DebugEnabled = true;
  int line = 0;
  const std::string out = CaptureStderr([&line] {
    Progress("Parsing file: x.yaml\n");
    Logger("warning: x.yaml:1:1: unknown key");
    // Debug must stay on the line right after this one, or the expected number is wrong.
    line = __LINE__ + 1;
    Debug("still ", "shown");
  });
  EXPECT_EQ(out, "warning: x.yaml:1:1: unknown key\nDEBUG logger_test.cc:" + std::to_string(line) +
                     "  - still shown\n");
}

TEST_F(LoggerTest, LoggerAlwaysAppendsOneLineFeed) {
  EXPECT_EQ(CaptureStderr([] { Logger("Parsing file: x.yaml"); }), "Parsing file: x.yaml\n");
  // A line feed already in the message is kept, and another is added.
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
  // An empty file name also discards the line, so 7 becomes 0.
  EXPECT_EQ(FormatMessage("DEBUG", "", 7, "x"), "DEBUG ???:0  - x");
}

}  // namespace
}  // namespace zorvan::log

/*
 * Runs lists of chunks through LineSplitter and compares the lines and the error state that come
 * out with the expected ones. Every table case gets a new splitter and goes through both Feed and
 * FeedRuns, so the two entry points have to yield the same lines for the same chunks. One test
 * keeps to input within the limit, where no error may be set; the other has over-long lines, where
 * the error must be set and the lines after the cut must still arrive.
 */
#include "cluster/line_splitter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvan::cluster {
namespace {

using ::testing::ElementsAreArray;

struct Split {
  std::vector<std::string> lines;
  bool failed;
};

enum class Mode { kLines, kRuns };

// Feeds the chunks one after the other, each line's "in place" flag checked
// against the bytes that follow it; runs of lines are cut up again.
Split SplitChunks(const std::vector<std::string>& chunks, Mode mode) {
  LineSplitter splitter;
  Split split;
  const auto take = [&](std::string_view line, bool lf_follows) {
    if (lf_follows) {
      // Reading one byte past the view is in bounds only because the flag promises that the line
      // feed lies there.
      EXPECT_EQ(line.data()[line.size()], '\n');
    }
    // Copied, because the view may point into partial_, which the splitter clears right after the
    // call.
    split.lines.emplace_back(line);
  };
  const auto take_run = [&](std::string_view lines) {
    // back() needs a non-empty view, which holds since FeedRuns calls on_run only when verified is
    // above zero. The check also matters for the loop below, which would silently lose any bytes
    // after the last line feed.
    EXPECT_EQ(lines.back(), '\n');
    for (size_t lf; (lf = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(lf + 1)) {
      split.lines.emplace_back(lines.substr(0, lf));
    }
  };
  for (const std::string& chunk : chunks) {
    if (mode == Mode::kLines) {
      splitter.Feed(chunk, take);
    } else {
      splitter.FeedRuns(chunk, take_run, take);
    }
  }
  // Has to follow the last chunk: for "a\nb" the "b" waits in partial_ until this call.
  splitter.Finish(take);
  split.failed = splitter.error().has_value();
  if (split.failed) {
    EXPECT_EQ(splitter.error()->message(), "bufio.Scanner: token too long");
  }
  return split;
}

TEST(LineSplitterTest, CutsLines) {
  // 65535 bytes of text, which together with the line feed fill the limit of 65536 exactly.
  const std::string longest(LineSplitter::kMaxLineBytes - 1, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", {"a\nb\n"}, {"a", "b"}},
      {"last line without line feed", {"a\nb"}, {"a", "b"}},
      {"empty lines kept", {"\n\na\n"}, {"", "", "a"}},
      {"carriage return before line feed dropped", {"a\r\n\r\nb\r"}, {"a", "", "b"}},
      {"carriage return elsewhere kept", {"a\rb\n"}, {"a\rb"}},
      {"line across chunks", {"ab", "c", "d\r", "\nx\n"}, {"abcd", "x"}},
      {"nothing", {}, {}},
      {"longest line", {longest + "\n"}, {longest}},
      {"longest line across chunks", {longest.substr(0, 10), longest.substr(10) + "\n"}, {longest}},
      {"longest last line", {longest}, {longest}},
      {"longest lines in a row", {"a\n" + longest + "\n" + longest + "\nb\n"}, {"a", longest, longest, "b"}},
  };
  // In kRuns the "longest lines in a row" case tries the window's edge: after "a\n" verified is 2,
  // and the next 65536 bytes hold their only line feed in the last place, so the run goes on
  // instead of being cut.
  for (const Mode mode : {Mode::kLines, Mode::kRuns}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Split split = SplitChunks(c.chunks, mode);
      EXPECT_FALSE(split.failed);
      EXPECT_THAT(split.lines, ElementsAreArray(c.lines));
    }
  }
}

TEST(LineSplitterTest, OverLongLineIsCutAndTheLinesAfterItKept) {
  // One byte more text than fits, as the limit counts the line feed too; what is handed on is the
  // first 65535 bytes.
  const std::string too_long(LineSplitter::kMaxLineBytes, 'a');
  const std::string cut(LineSplitter::kMaxLineBytes - 1, 'a');
  const std::string longest(LineSplitter::kMaxLineBytes - 1, 'c');
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  } cases[] = {
      {"in one chunk", {"first\n" + too_long + "\nafter\n"}, {"first", cut, "after"}},
      {"across chunks",
       {"first\n" + too_long.substr(0, 100), too_long.substr(100), "\nafter\n"},
       {"first", cut, "after"}},
      {"rest arrives in later chunks", {too_long, "aaa", "aa\nafter"}, {cut, "after"}},
      {"without line feed", {too_long}, {cut}},
      {"several megabytes", {std::string(5 << 20, 'a') + "\nafter\n"}, {cut, "after"}},
      {"after long but valid lines",
       {"x\n" + longest + "\n" + too_long + "\nafter\n"},
       {"x", longest, cut, "after"}},
      {"two in a row", {too_long + "\n" + too_long + "\r\nb\n"}, {cut, cut, "b"}},
  };
  // With {too_long, "aaa", "aa\nafter"} the first chunk is cut at once and sets skipping_, "aaa"
  // is dropped whole, "aa\n" ends the skipping, and "after" comes out of Finish. The case with a
  // carriage return takes the path through Feed in both modes.
  for (const Mode mode : {Mode::kLines, Mode::kRuns}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const Split split = SplitChunks(c.chunks, mode);
      // Still set at the end although valid lines followed, since nothing resets the error after a
      // cut.
      EXPECT_TRUE(split.failed);
      EXPECT_THAT(split.lines, ElementsAreArray(c.lines));
    }
  }
}

}  // namespace
}  // namespace zorvan::cluster

/*
 * Checks UnifiedDiff against literal hunks, building the longer inputs from numbered lines so that
 * line numbers in the hunk headers can be read off the text.
 */
#include "unified_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvan::demo {
namespace {

std::string Numbers(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + "\n";
  return text;
}

// The feeds around the search text keep "2" from matching inside "12" or "20". The line must be
// present and not the first, since a failed find wraps to position 0.
std::string Replaced(std::string text, const std::string& line, const std::string& with) {
  text.replace(text.find("\n" + line + "\n") + 1, line.size(), with);
  return text;
}

// The expected hunks are what GNU diff -u prints for the same texts.
TEST(UnifiedDiffTest, HunksAsDiffPrintsThem) {
  const std::string twenty = Numbers(1, 20);
  // Changing 2 and 9 leaves six kept lines, 3 to 8, the most that still joins two hunks; changing
  // 10 instead would split them.
  struct Case {
    std::string name;
    std::string before, after, hunks;
  } cases[] = {
      {"changes far apart make two hunks", twenty, Replaced(Replaced(twenty, "2", "two"), "18", "eighteen"),
       "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n"
       "@@ -15,6 +15,6 @@\n 15\n 16\n 17\n-18\n+eighteen\n 19\n 20\n"},
      {"changes six lines apart share one hunk", twenty, Replaced(Replaced(twenty, "2", "two"), "9", "nine"),
       "@@ -1,12 +1,12 @@\n 1\n-2\n+two\n 3\n 4\n 5\n 6\n 7\n 8\n-9\n+nine\n 10\n 11\n 12\n"},
      {"a line added at the start and one removed at the end", twenty, "zero\n" + Numbers(1, 19),
       "@@ -1,3 +1,4 @@\n+zero\n 1\n 2\n 3\n@@ -17,4 +18,3 @@\n 17\n 18\n 19\n-20\n"},
      {"a text without its last line feed", "x\ny", "x\nz\n",
       "@@ -1,2 +1,2 @@\n x\n-y\n\\ No newline at end of file\n+z\n"},
      {"a new text", "", "a\n", "@@ -0,0 +1 @@\n+a\n"},
      {"a removed text", "a\nb\n", "", "@@ -1,2 +0,0 @@\n-a\n-b\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnifiedDiff("L", "M", c.before, c.after), "--- L\n+++ M\n" + c.hunks) << c.name;
  }
  // Equal texts yield not even the headers, which the loop above prepends to every case.
  EXPECT_EQ(UnifiedDiff("L", "M", twenty, twenty), "");
}

}  // namespace
}  // namespace zorvan::demo

#include "text_diff.h"

#include <gtest/gtest.h>

namespace zorvan::bundle_test {
namespace {

TEST(DescribeDifferenceTest, EqualTextsHaveNoDifference) {
  EXPECT_EQ(DescribeDifference("a\nb\n", "a\nb\n"), "");
  EXPECT_EQ(DescribeDifference("", ""), "");
}

TEST(DescribeDifferenceTest, ShowsContextAndTheChangedStretch) {
  struct Case {
    const char* name;
    const char* expected;
    const char* actual;
    const char* description;
  };
  const Case cases[] = {
      {"changed line", "1\n2\n3\n4\n5\n6\n", "1\n2\n3\n4\nfive\n6\n",
       "first difference at line 5 (1 expected line(s) replaced by 1 actual line(s)):\n 2\n 3\n "
       "4\n-5\n+five\n"},
      {"inserted lines", "a\nb\n", "a\nx\ny\nb\n",
       "first difference at line 2 (0 expected line(s) replaced by 2 actual line(s)):\n a\n+x\n+y\n"},
      {"missing final line feed", "a\nb\n", "a\nb",
       "first difference at line 2 (1 expected line(s) replaced by 1 actual line(s)):\n a\n-b\n+b\\ no line "
       "feed at the end\n"},
      {"repeated lines", "a\na\n", "a\n",
       "first difference at line 2 (1 expected line(s) replaced by 0 actual line(s)):\n a\n-a\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeDifference(c.expected, c.actual), c.description) << c.name;
  }
}

TEST(DescribeDifferenceTest, CutsLongStretches) {
  EXPECT_EQ(DescribeDifference("a\nb\nc\n", "x\n", 2),
            "first difference at line 1 (3 expected line(s) replaced by 1 actual line(s)):\n-a\n-b\n- ... 1 "
            "more\n+x\n");
}

}  // namespace
}  // namespace zorvan::bundle_test

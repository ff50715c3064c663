/*
 * Exercises Output by building the same text in a plain string and comparing, and by looking at
 * the pieces to see which texts were copied.
 */
#include "template/output.h"

#include <gtest/gtest.h>

#include <string>

namespace text_template {
namespace {

std::string Joined(const Output& out) {
  std::string text;
  for (std::string_view piece : out.pieces()) text.append(piece);
  return text;
}

// The lines add up to about 209,000 bytes, more than the first two chunks (65,536 and 131,072)
// hold together.
TEST(OutputTest, KeepsOrderAcrossChunksAndReferredTexts) {
  const std::string long_text(100000, 'L');
  Output out;
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n";
    out.Append(line);
    expected += line;
    if (i % 5000 == 0) {
      out.AppendStable(long_text);
      expected += long_text;
      out.AppendStable("short");
      expected += "short";
      out.Append('!');
      expected += '!';
    }
  }
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_EQ(Joined(out), expected);
  // A non-empty start shows that AppendTo adds to the text and does not replace it.
  std::string flat = "before:";
  out.AppendTo(flat);
  EXPECT_EQ(flat, "before:" + expected);
}

TEST(OutputTest, LongTextsAreReferredShortOnesCopied) {
  const std::string long_text(4096, 'x');
  std::string short_text = "tiny";
  Output out;
  out.AppendStable(short_text);
  out.AppendStable(long_text);
  short_text[0] = 'T';  // a copy does not see later changes
  ASSERT_EQ(out.pieces().size(), 2u);
  EXPECT_EQ(out.pieces()[0], "tiny");
  // Equal addresses prove the long text was not copied.
  EXPECT_EQ(out.pieces()[1].data(), long_text.data());
}

}  // namespace
}  // namespace text_template

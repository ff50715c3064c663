/*
 * Pins the exact quoted form of texts in messages with a table of inputs and wanted outputs, and
 * checks which texts can stand between backquotes as they are.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

namespace zorvan::text {
namespace {

TEST(QuoteTest, EscapesLikeMessagesShowThem) {
  struct Case {
    // Strings rather than char pointers, so that the row with a NUL keeps all five bytes; read
    // through a pointer it would end after "nul".
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"a\nb\tc\r\a\b\f\v", R"("a\nb\tc\r\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},  // printable UTF-8 stays
      {"\xff\xfe", R"("\xff\xfe")"},       // not UTF-8
      {"\xe2\x80\xa8", R"("\u2028")"},     // line separator
      {"\xc2\xa0", R"("\u00a0")"},         // no-break space
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(QuoteTest, CanBackquote) {
  EXPECT_TRUE(CanBackquote("abc def\t"));
  EXPECT_TRUE(CanBackquote(""));
  // A backquote would end the quoted text early, so one anywhere in it rules the form out.
  EXPECT_FALSE(CanBackquote("a`b"));
  EXPECT_FALSE(CanBackquote("a\nb"));
  EXPECT_FALSE(CanBackquote("\xff"));
}

}  // namespace
}  // namespace zorvan::text

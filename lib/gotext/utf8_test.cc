/*
 * Checks decoding from either end of a text and encoding, first on chosen byte sequences and then
 * by a round trip over the whole code space.
 */
#include "gotext/utf8.h"

#include <gtest/gtest.h>

namespace gotext {
namespace {

struct DecodeCase {
  std::string_view text;
  Rune rune;
  size_t size;
};

// A bad sequence must consume one byte however long it is; only the empty text gives size 0.
TEST(Utf8Test, DecodesLikeTheReference) {
  const DecodeCase cases[] = {
      {"", kRuneError, 0},
      {"a", 'a', 1},
      {"\xc3\xa9", 0xE9, 2},
      {"\xef\xbf\xbd", kRuneError, 3},  // an encoded U+FFFD is valid
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\xc0\x80", kRuneError, 1},      // overlong
      {"\xe0\x9f\xbf", kRuneError, 1},  // overlong
      {"\xed\xa0\x80", kRuneError, 1},  // surrogate
      {"\xf4\x90\x80\x80", kRuneError, 1},
      {"\xe2\x82", kRuneError, 1},  // truncated
      {"\x80", kRuneError, 1},
      {"\xff", kRuneError, 1},
  };
  for (const DecodeCase& c : cases) {
    const DecodedRune d = DecodeRune(c.text);
    EXPECT_EQ(d.rune, c.rune) << testing::PrintToString(c.text);
    EXPECT_EQ(d.size, c.size) << testing::PrintToString(c.text);
  }
}

TEST(Utf8Test, DecodesTheLastRune) {
  EXPECT_EQ(DecodeLastRune("a\xc3\xa9").rune, 0xE9);
  EXPECT_EQ(DecodeLastRune("a\xc3\xa9").size, 2u);
  EXPECT_TRUE(DecodeLastRune("\xc3\xa9\xa9").invalid());
  // The search back stops with four bytes in view and no first byte among them, so just the last
  // byte is reported as invalid.
  EXPECT_TRUE(DecodeLastRune("\x80\x80\x80\x80\x80").invalid());
  EXPECT_EQ(DecodeLastRune("\xf0\x9f\x98\x80").rune, 0x1F600);
}

TEST(Utf8Test, EncodesEveryRuneAndReadsItBack) {
  for (Rune r = 0; r <= kMaxRune; ++r) {
    std::string out;
    AppendRune(out, r);
    const DecodedRune d = DecodeRune(out);
    // Surrogates are written as U+FFFD, so they read back as a kRuneError of three bytes, which is
    // valid.
    ASSERT_EQ(d.rune, IsValidRune(r) ? r : kRuneError) << r;
    ASSERT_EQ(d.size, out.size()) << r;
  }
  std::string out;
  AppendRune(out, -1);
  AppendRune(out, kMaxRune + 1);
  EXPECT_EQ(out, "\ufffd\ufffd");
  // The stray FF counts as a rune of its own, next to a and U+00E9.
  EXPECT_EQ(RuneCount("a\xc3\xa9\xff"), 3u);
  EXPECT_TRUE(IsValidUtf8("a\xc3\xa9"));
  EXPECT_FALSE(IsValidUtf8("a\xed\xa0\x80"));
}

}  // namespace
}  // namespace gotext

/*
 * Checks quoting against written-out results for each class of code point, then against a rule
 * rebuilt in the test for the whole code space. Quoted texts are also unquoted and must give back
 * the original bytes. Further cases cover invalid runes, texts that cannot stand between back
 * quotes and literals that must be refused.
 */
#include "gotext/quote.h"

#include <gtest/gtest.h>

#include "gotext/unicode.h"

namespace gotext {
namespace {

// `ascii` is the result with ascii_only set; it differs from `quoted` only where the text has
// printable runes above ASCII.
struct QuoteCase {
  std::string_view text;
  std::string_view quoted;
  std::string_view ascii;
};

// One text per class of code point: what prints, what is escaped and how.
TEST(QuoteTest, QuotesEveryClassOfCodePoint) {
  // Escaped results are raw strings, so their backslashes are literal; a rune that stays as it is
  // needs an ordinary literal. The text with a NUL passes its length, since the view would
  // otherwise end at the NUL.
  const QuoteCase cases[] = {
      {"a\"\\'", R"("a\"\\'")", R"("a\"\\'")"},
      {"\a\b\f\n\r\t\v\x01\x7f", R"("\a\b\f\n\r\t\v\x01\x7f")", R"("\a\b\f\n\r\t\v\x01\x7f")"},
      {std::string_view("nul\0x", 5), R"("nul\x00x")", R"("nul\x00x")"},
      {"\u00e9\u0301\u0660", "\"\u00e9\u0301\u0660\"", R"("\u00e9\u0301\u0660")"},  // L, Mn, Nd
      {"\u00a0\u3000", R"("\u00a0\u3000")", R"("\u00a0\u3000")"},                   // Zs
      {"\u2028\u2029", R"("\u2028\u2029")", R"("\u2028\u2029")"},                   // Zl, Zp
      {"\u00ad\u0600\u180e\u200b\ufeff\U000e0001", R"("\u00ad\u0600\u180e\u200b\ufeff\U000e0001")",
       R"("\u00ad\u0600\u180e\u200b\ufeff\U000e0001")"},                       // Cf
      {"\u0378\U0010ffff", R"("\u0378\U0010ffff")", R"("\u0378\U0010ffff")"},  // Cn
      {"\ue000\U000f0000", R"("\ue000\U000f0000")", R"("\ue000\U000f0000")"},  // Co
      {"\U0001f600\ufffd", "\"\U0001f600\ufffd\"", R"("\U0001f600\ufffd")"},   // So
      {"\xff\xed\xa0\x80\xc0\xaf", R"("\xff\xed\xa0\x80\xc0\xaf")", R"("\xff\xed\xa0\x80\xc0\xaf")"},
      {"\xe2\x82", R"("\xe2\x82")", R"("\xe2\x82")"},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(Quote(c.text), c.quoted);
    EXPECT_EQ(Quote(c.text, true), c.ascii);
    std::string back;
    // Bytes such as \xff come back unchanged because a \x escape stands for a single byte.
    ASSERT_TRUE(Unquote(c.quoted, back)) << c.quoted;
    EXPECT_EQ(back, c.text);
  }
}

// Every code point: kept when printable, otherwise the shortest escape; the
// rune form agrees with the text form.
TEST(QuoteTest, EveryCodePointQuotesByItsPrintability) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (Rune r = 0; r <= kMaxRune; ++r) {
    // Surrogates are left out, as AppendRune would write U+FFFD in their place.
    if (!IsValidRune(r)) continue;
    std::string text;
    AppendRune(text, r);
    std::string want;
    if (r == '"' || r == '\\') {
      want = "\\" + text;
    } else if (IsPrint(r)) {
      want = text;
    } else if (r < 0x20 || r == 0x7F) {
      continue;  // the named and \x escapes, checked above
    } else {
      const int digits = r < 0x10000 ? 4 : 8;
      want = r < 0x10000 ? "\\u" : "\\U";
      for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) want += kHex[(r >> shift) & 0xF];
    }
    ASSERT_EQ(Quote(text), "\"" + want + "\"") << r;
    std::string rune;
    AppendQuotedRune(rune, r);
    // The two quote characters swap roles in the rune form: the double quote stands bare and the
    // single quote takes the backslash, so `want` fits neither.
    ASSERT_EQ(rune, r == '"' ? "'\"'" : r == '\'' ? R"('\'')" : "'" + want + "'") << r;
  }
}

TEST(QuoteTest, QuotesRunes) {
  const std::pair<Rune, std::string_view> cases[] = {
      {'a', "'a'"},
      {'\'', R"('\'')"},
      {'"', R"('"')"},
      {0x180E, R"('\u180e')"},
      {0xE0001, R"('\U000e0001')"},
      {0x00E9, "'\u00e9'"},
      // Not valid runes: quoted as U+FFFD, which prints.
      {0xD800, "'\ufffd'"},
      {-1, "'\ufffd'"},
      {0x110000, "'\ufffd'"},
  };
  for (const auto& [rune, quoted] : cases) {
    std::string out;
    AppendQuotedRune(out, rune);
    EXPECT_EQ(out, quoted) << rune;
  }
  std::string ascii;
  AppendQuotedRune(ascii, 0x00E9, true);
  EXPECT_EQ(ascii, R"('\u00e9')");
}

TEST(QuoteTest, TellsWhatCanBeBackquoted) {
  // U+2028 does not print, yet it passes: between back quotes only the BOM is refused among valid
  // runes of several bytes.
  EXPECT_TRUE(CanBackquote("a\tb \u00e9\ufffd\u2028"));
  for (std::string_view text : {"a`b", "a\nb", "\x7f", "\ufeff", "\xff", "\xed\xa0\x80"})
    EXPECT_FALSE(CanBackquote(text)) << testing::PrintToString(text);
}

TEST(QuoteTest, UnquotesLiterals) {
  const std::pair<std::string_view, std::string_view> good[] = {
      {R"("a\x41\101\u00e9\U0001F600\n")", "aAA\u00e9\U0001F600\n"},
      {"`a\\n\r`", "a\\n"},
      {"'\u00e9'", "\u00e9"},
      {R"('\'')", "'"},
      {R"("\xff")", "\xff"},
  };
  for (const auto& [literal, text] : good) {
    std::string out;
    ASSERT_TRUE(Unquote(literal, out)) << literal;
    EXPECT_EQ(out, text);
  }
  // The reasons for refusal include a missing closing quote, the wrong quote escaped, two
  // characters in single quotes, an octal value of 256, a surrogate, a raw newline and an unknown
  // escape.
  for (std::string_view bad : {R"("a)", R"("\'")", R"('ab')", R"("\400")", R"("\ud800")", "\"a\nb\"", "`a`b`",
                               R"('\"')", "x", R"("\q")"}) {
    std::string out;
    EXPECT_FALSE(Unquote(bad, out)) << bad;
  }
}

}  // namespace
}  // namespace gotext

/*
 * Compares the tables with the Unicode character database installed on the machine, code point by
 * code point, and checks text mapping and trimming on small samples. ReadDatabase fills a Database
 * limited to characters of version 13 or older. The main test derives each expected answer mainly
 * from the category found there, and skips itself when the data files cannot be opened.
 */
#include "gotext/unicode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gotext {
namespace {

constexpr Rune kCodePoints = kMaxRune + 1;

// The Unicode 13.0 view of the character database, one entry per code point,
// read straight from the data files.
struct Database {
  std::vector<std::string> category = std::vector<std::string>(kCodePoints, "Cn");
  // -1 marks a code point without a mapping, for which the test expects the rune itself.
  std::vector<Rune> upper = std::vector<Rune>(kCodePoints, -1);
  std::vector<Rune> lower = std::vector<Rune>(kCodePoints, -1);
};

// Spaces are dropped inside a field too, so a name ending in ", First>" becomes ",First>", the
// form ReadDatabase looks for. An empty line still gives one empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ';') {
      fields.emplace_back();
    } else if (c != ' ') {
      fields.back() += c;
    }
  }
  return fields;
}

bool ReadDatabase(Database& db) {
  std::ifstream ages("/usr/share/unicode/DerivedAge.txt");
  std::ifstream data("/usr/share/unicode/UnicodeData.txt");
  if (!ages || !data) return false;
  std::vector<bool> by_13(kCodePoints, false);
  std::string line;
  while (std::getline(ages, line)) {
    // With the comment cut off, blank and comment lines have a single field and are skipped.
    std::vector<std::string> f = Fields(line.substr(0, line.find('#')));
    if (f.size() < 2) continue;
    std::istringstream version(f[1]);
    int major = 0;
    version >> major;
    if (major > 13) continue;
    // stoi stops at the first character that is not a hex digit, so 0041..005A gives 0x41 here;
    // the upper end is parsed from behind the dots.
    const Rune lo = std::stoi(f[0], nullptr, 16);
    const size_t dots = f[0].find("..");
    const Rune hi = dots == std::string::npos ? lo : std::stoi(f[0].substr(dots + 2), nullptr, 16);
    for (Rune r = lo; r <= hi; ++r) by_13[r] = true;
  }
  Rune first = -1;
  while (std::getline(data, line)) {
    std::vector<std::string> f = Fields(line);
    const Rune r = std::stoi(f[0], nullptr, 16);
    // A large range comes as two lines: the First line only sets the start, and the Last line
    // fills the whole range with its own fields.
    if (f[1].ends_with(",First>")) {
      first = r;
      continue;
    }
    for (Rune c = f[1].ends_with(",Last>") ? first : r; c <= r; ++c) {
      if (!by_13[c]) continue;
      db.category[c] = f[2];
      if (!f[12].empty()) db.upper[c] = std::stoi(f[12], nullptr, 16);
      if (!f[13].empty()) db.lower[c] = std::stoi(f[13], nullptr, 16);
    }
  }
  // A mapping to a character younger than version 13 counts as none, since that version did not
  // know its target.
  for (Rune r = 0; r < kCodePoints; ++r) {
    if (db.upper[r] >= 0 && !by_13[db.upper[r]]) db.upper[r] = -1;
    if (db.lower[r] >= 0 && !by_13[db.lower[r]]) db.lower[r] = -1;
  }
  return true;
}

TEST(UnicodeTest, EveryCodePointMatchesTheCharacterDatabase) {
  Database db;
  if (!ReadDatabase(db)) GTEST_SKIP() << "the unicode-data package is not installed";
  int failures = 0;
  // Gives up after 20 mismatches, so that a wrong table does not flood the output.
  for (Rune r = 0; r < kCodePoints && failures < 20; ++r) {
    const std::string& c = db.category[r];
    const char major = c[0];
    const bool print = major == 'L' || major == 'M' || major == 'N' || major == 'P' || major == 'S';
    const bool space = c == "Zs" || c == "Zl" || c == "Zp" || (r >= 9 && r <= 13) || r == 0x85;
    const bool expected[] = {print || r == ' ', print || c == "Zs", space,     major == 'L',
                             c == "Nd",         c == "Lu",          c == "Ll", c == "Lt"};
    const bool actual[] = {IsPrint(r), IsGraphic(r), IsSpace(r), IsLetter(r),
                           IsDigit(r), IsUpper(r),   IsLower(r), IsTitle(r)};
    const Rune upper = db.upper[r] < 0 ? r : db.upper[r];
    const Rune lower = db.lower[r] < 0 ? r : db.lower[r];
    const bool same = std::equal(std::begin(expected), std::end(expected), std::begin(actual)) &&
                      kCategoryNames[static_cast<int>(CategoryOf(r))] == c && ToUpper(r) == upper &&
                      ToLower(r) == lower;
    if (!same) {
      ++failures;
      ADD_FAILURE() << std::hex << "U+" << r << " (" << c << ")";
    }
  }
}

// Negative runes go through the ASCII shortcuts of the predicates and must fail them; in MapCase
// the large ones must fall past the last run.
TEST(UnicodeTest, OutsideTheCodeSpaceNothingHolds) {
  for (Rune r : {Rune{-1}, kMaxRune + 1, Rune{0x7FFFFFFF}}) {
    EXPECT_EQ(CategoryOf(r), Category::kCn);
    EXPECT_FALSE(IsPrint(r) || IsGraphic(r) || IsSpace(r) || IsLetter(r));
    EXPECT_EQ(ToUpper(r), r);
    EXPECT_EQ(ToLower(r), r);
  }
}

TEST(UnicodeTest, TextsMapRuneByRune) {
  // Letters up to Unicode 13 map; U+2C2F (Unicode 14) does not.
  EXPECT_EQ(ToUpperText("a\u00df\u01c6\ua7c8\u2c5f"), "A\u00df\u01c4\ua7c7\u2c5f");
  EXPECT_EQ(ToLowerText("A\u0130\u01c5\ua7c7\u2c2f"), "a\u0069\u01c6\ua7c8\u2c2f");
  EXPECT_EQ(ToUpperText("x\xff"
                        "y\xe2\x82"),
            "X\xff"
            "Y\xe2\x82");
  EXPECT_EQ(TrimSpace("\u3000\t a b\u0085\n"), "a b");
  // U+200B is not white space, and the lone byte A0 is not an encoded U+00A0, so nothing is cut at
  // either end.
  EXPECT_EQ(TrimSpace("\u200b a \xa0"), "\u200b a \xa0");
  EXPECT_EQ(TrimSpace(" \u00a0 "), "");
}

}  // namespace
}  // namespace gotext

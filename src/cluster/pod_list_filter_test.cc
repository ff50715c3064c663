/*
 * Checks the filter by parsing each text twice, once as it is and once filtered, and comparing the
 * outcomes. ExpectNarrows demands the same error message when the whole text fails, and otherwise
 * lets Narrows walk both trees together. Read and Inside give that walk its own table of the
 * members that must survive. The tests feed it corpus texts with cuts and changed bytes, then a
 * few hand-written ones, two of them also compared byte for byte.
 */
#include "cluster/pod_list_filter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cluster/json_read.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

// Needs a piece size above zero, or the loop would not advance. The last piece may be shorter, as
// substr stops at the end of the text.
std::string Filtered(std::string_view text, size_t piece) {
  PodListFilter filter;
  std::string out;
  for (size_t at = 0; at < text.size(); at += piece) filter.Feed(text.substr(at, piece), out);
  filter.Finish(out);
  return out;
}

// The members the pod report reads, by where they are.
bool Read(std::string_view where, const std::string& key) {
  if (where == "list") return key == "items";
  if (where == "item") return key == "metadata" || key == "status";
  if (where == "metadata") return key == "name" || key == "namespace";
  if (where == "status") return key == "conditions";
  if (where == "condition") return key == "type" || key == "status" || key == "reason";
  return true;
}

// A container of the wrong kind, such as a list under "metadata", counts as "other". Read accepts
// every key there, so the comparison below it is exact.
std::string Inside(std::string_view where, const std::string& key, const json& value) {
  if (where == "list" && key == "items" && value.is_array()) return "items";
  if (where == "item" && key == "metadata" && value.is_object()) return "metadata";
  if (where == "item" && key == "status" && value.is_object()) return "status";
  if (where == "status" && key == "conditions" && value.is_array()) return "conditions";
  return "other";
}

// Whether the narrowed tree is the whole tree with members that the report
// never reads changed (to a value of their own end), or left as they were.
::testing::AssertionResult Narrows(const json& narrowed, const json& whole, std::string_view where) {
  if (narrowed.type() != whole.type()) return ::testing::AssertionFailure() << narrowed << " for " << whole;
  if (whole.is_array()) {
    // Lists must keep their length even where elements hold unread members, because a lost element
    // would shift the indexes of those after it.
    if (narrowed.size() != whole.size()) return ::testing::AssertionFailure() << "size of " << whole;
    const std::string element = where == "items" ? "item" : where == "conditions" ? "condition" : "other";
    for (size_t i = 0; i < whole.size(); ++i) {
      const std::string_view inner = whole[i].is_object() ? std::string_view(element) : "other";
      if (auto result = Narrows(narrowed[i], whole[i], inner); !result) return result;
    }
    return ::testing::AssertionSuccess();
  }
  if (!whole.is_object()) {
    if (narrowed != whole) return ::testing::AssertionFailure() << narrowed << " for " << whole;
    return ::testing::AssertionSuccess();
  }
  if (narrowed.size() != whole.size()) return ::testing::AssertionFailure() << "members of " << whole;
  for (const auto& [key, value] : whole.items()) {
    if (!narrowed.contains(key)) return ::testing::AssertionFailure() << "lost " << key;
    const json& got = narrowed.at(key);
    // For an unread member only its presence is checked; even its type is left open. Its text may
    // have been cut, as `{"x":"y"}` becomes `{"": "y"}`.
    if (!Read(where, key)) {
      continue;
    }
    if (auto result = Narrows(got, value, Inside(where, key, value)); !result) return result;
  }
  return ::testing::AssertionSuccess();
}

// The filtered text reads as the whole text does: the same failure, or the
// tree with only unread members changed.
void ExpectNarrows(std::string_view text, size_t piece) {
  const Result<json> whole = ParseJson(text);
  const std::string filtered = Filtered(text, piece);
  const Result<json> narrowed = ParseJson(filtered);
  // The message is compared as a whole, so a position or quoted text that shifted through the
  // cutting fails the test too.
  if (!whole) {
    ASSERT_FALSE(narrowed) << filtered;
    EXPECT_EQ(narrowed.error().message(), whole.error().message()) << filtered;
    return;
  }
  ASSERT_TRUE(narrowed) << narrowed.error().message() << "\n" << filtered;
  EXPECT_TRUE(Narrows(*narrowed, *whole, whole->is_object() ? "list" : "other"));
}

std::vector<std::string> CorpusTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(POD_LIST_CORPUS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The fuzz target's first byte chooses its piece size.
    if (!bytes.str().empty()) texts.push_back(bytes.str().substr(1));
  }
  return texts;
}

TEST(PodListFilterTest, ReadsAsTheWholeTextOnTheFuzzCorpus) {
  const std::vector<std::string> texts = CorpusTexts();
  // Without this an empty corpus directory would let the test pass with nothing checked.
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The largest size hands over the text in one piece; the added one keeps it above zero for an
    // empty text.
    for (size_t piece : {size_t{1}, size_t{3}, text.size() + 1}) ExpectNarrows(text, piece);
    // Cut short anywhere, and with one byte changed anywhere.
    for (size_t end = 0; end < text.size(); ++end) ExpectNarrows(text.substr(0, end), 5);
    for (size_t at = 0; at < text.size(); ++at) {
      // For a text of n bytes this makes 10n runs, besides n for the cuts and 3 for the piece
      // sizes: 2203 at 200 bytes. Large corpus files therefore cost a lot of time.
      for (char c : {'"', '}', ']', ',', '\n', '1', 'e', '\\', '\x01', '\xc3'}) {
        std::string changed = text;
        changed[at] = c;
        ExpectNarrows(changed, 7);
      }
    }
  }
}

TEST(PodListFilterTest, ValuesNotReadAreCutToTheirEndsInPlace) {
  const std::string text =
      "{\"kind\": \"List\",\n \"items\": [{\"spec\": {\"a\": [1,\n  2]}, \"x\": true,\n"
      " \"metadata\": {\"labels\": {\"a\": \"b\", \"c\": \"d\"}}}]}";
  // "List" is itself the last string and stays, and `true` has no string or number to cut to. In
  // the labels, "d" stands at column 16 and the opening `{"":` fills 4, hence the 12 blanks.
  EXPECT_EQ(Filtered(text, 4),
            "{\"kind\": \"List\",\n \"items\": [{\"spec\": {\"\":[\n  2]}, \"x\": true,\n"
            " \"metadata\": {\"labels\": {\"\":" +
                std::string(12, ' ') + "\"d\"}}}]}");
  // Errors after them are found at the same place.
  ExpectNarrows(text + " x", 4);
}

TEST(PodListFilterTest, PassesOnWhatItCannotVouchFor) {
  // The nesting of 100 is beyond the filter's limit of 64, and the 24 digits are beyond its 15
  // characters for a number.
  const std::string cases[] = {
      R"({"kind":"Lïst","items":[]})",    // UTF-8 is the reader's to check
      R"({"kind":"\ud800","items":[]})",  // so are surrogates
      R"({"n":1e999,"items":[]})",        // and numbers out of range
      R"({"n":123456789012345678901234,"items":[]})",
      R"({"m\u0065tadata":{"name":"a"}})",  // escaped names are never skipped
      R"({"items":[{"metadata":{"name":"a","labels":{"x":"y"}}}]})",
      "{\"deep\":" + std::string(100, '[') + "1" + std::string(100, ']') + ",\"items\":[]}",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ExpectNarrows(text, 2);
  }
  // Equal trees would not show whether text was cut, so these two are compared as text. The piece
  // size of 100 exceeds both, so each goes through in one call.
  EXPECT_EQ(Filtered(cases[0], 100), cases[0]);
  EXPECT_EQ(Filtered(cases[4], 100), cases[4]);
}

}  // namespace
}  // namespace zorvan::cluster

/*
 * Checks the encoded names against fixed digests and against their parts: the cut at 15 bytes, the
 * hyphens and the seven hash digits.
 */
#include "render/encoded_names.h"

#include <gtest/gtest.h>

namespace zorvan::render {
namespace {

TEST(EncodedNamesTest, OrganizationScope) {
  // The second name has 20 bytes and loses the last five; the empty one still gets its hyphen and
  // hash.
  struct Case {
    std::string org, want;
  } cases[] = {
      {"abc", "abc-ba7816b"},
      {"abcdefghijklmnopqrst", "abcdefghijklmno-dd65eea"},
      {"", "-e3b0c44"},
  };
  for (const auto& c : cases) EXPECT_EQ(OrgScopeEncodedName(c.org), c.want) << c.org;
}

TEST(EncodedNamesTest, CutIsByBytesButHashCoversWholeName) {
  const std::string fifteen = "abcdefghijklmno";
  EXPECT_EQ(OrgScopeEncodedName(fifteen), fifteen + "-" + shortSha(fifteen));
  const std::string sixteen = fifteen + "p";
  // The sixteenth byte is gone from the prefix but still counts in the hash.
  EXPECT_EQ(OrgScopeEncodedName(sixteen), fifteen + "-" + shortSha(sixteen));
  // A multi-byte character may be cut in the middle: the cut counts bytes.
  EXPECT_EQ(OrgScopeEncodedName("abcdefghijklmn\xc3\xa9").substr(0, 16), "abcdefghijklmn\xc3-");
}

TEST(EncodedNamesTest, EnvironmentScopeHashesJoinedNames) {
  EXPECT_EQ(EnvScopeEncodedName("abc", "def"), "abc-def-ec59528");
  // substr(8) skips the two names and their hyphens, so only the hashes are compared: the order of
  // the names matters.
  EXPECT_NE(EnvScopeEncodedName("abc", "def").substr(8), EnvScopeEncodedName("def", "abc").substr(8));
  const std::string longName(40, 'x');
  const std::string encoded = EnvScopeEncodedName(longName, longName);
  // 15 + 1 + 15 + 1 + 7 = 39 bytes, the longest an environment name can get.
  EXPECT_EQ(encoded.size(), 39u);
  EXPECT_EQ(encoded.substr(0, 32), std::string(15, 'x') + "-" + std::string(15, 'x') + "-");
}

TEST(EncodedNamesTest, ShortShaIsSevenHexDigits) {
  EXPECT_EQ(shortSha("abc"), "ba7816b");
  EXPECT_EQ(shortSha("abc:def"), "ec59528");
}

}  // namespace
}  // namespace zorvan::render

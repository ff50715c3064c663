/*
 * Pins down the accepted inputs, the returned text and the exact error messages of the template
 * validators, along with the strictness of the Base64 decoder that the key check relies on. Most
 * tests run a table of inputs through one validator and compare either the value or the message.
 * Boundary values sit next to each other, such as 63 and 64 bytes for an instance ID.
 */
#include "render/validators.h"

#include <gtest/gtest.h>

#include <cmath>

#include "text/base64.h"

namespace zorvan::render {
namespace {

// Gives success a text of its own, so a validator that wrongly accepts an input fails the
// comparison instead of throwing from error().
std::string ErrorOf(const Result<std::string>& result) {
  return result.ok() ? "<ok>" : result.error().message();
}

TEST(ValidatorsTest, EncryptionKeyIsReencodedAfterTrimming) {
  // Each pair holds the bytes before encoding and the part that must survive trimming. In the
  // third, 28 bytes go in and 24 remain.
  const std::pair<std::string, std::string> accepted[] = {
      {std::string(16, 'k'), std::string(16, 'k')},
      {std::string(16, 'k') + "\n", std::string(16, 'k')},
      {" \t" + std::string(24, 'x') + "\r\n", std::string(24, 'x')},
      {"\xc2\xa0" + std::string(32, 'y'), std::string(32, 'y')},  // a no-break space is white space too
  };
  for (const auto& [decoded, trimmed] : accepted) {
    Result<std::string> result = validateEncryptionKey(text::Base64Encode(decoded), "kms");
    ASSERT_TRUE(result.ok()) << ErrorOf(result);
    EXPECT_EQ(*result, text::Base64Encode(text::Base64Encode(trimmed)));
  }
}

TEST(ValidatorsTest, EncryptionKeyFailuresNameTheKeyNotItsValue) {
  const std::string length_message =
      "decoded kms encryption key length has to be either 16 or 24 or 32, actual length is ";
  // The reported length is the one after trimming: 15 bytes between two blanks count as 15, not
  // 17. An empty key decodes to empty text and so fails on its length, not on decoding. In "YQ=a"
  // the total length fits, but the "=" is not at the end and is looked up as an ordinary symbol.
  struct Case {
    std::string key, message;
  } cases[] = {
      {text::Base64Encode(std::string(17, 'z')), length_message + "17"},
      {text::Base64Encode(" " + std::string(15, 'z') + " "), length_message + "15"},
      {"", length_message + "0"},
      {"c2VjcmV0LXNlY3JldA", "unable to decoded (base64) encrypted string: kms"},  // padding missing
      {"c2VjcmV0*XNlY3JldA==", "unable to decoded (base64) encrypted string: kms"},
      {"YQ=a", "unable to decoded (base64) encrypted string: kms"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(validateEncryptionKey(c.key, "kms")), c.message) << c.key;
  // Line breaks inside the Base64 text are skipped.
  const std::string wrapped = text::Base64Encode(std::string(24, 'w')).insert(8, "\r\n");
  // The 24 bytes encode to 32 characters, and the break after the eighth is dropped before the
  // length is checked.
  EXPECT_TRUE(validateEncryptionKey(wrapped, "kms").ok());
}

TEST(ValidatorsTest, Base64DecodeAcceptsOnlyPaddedQuanta) {
  EXPECT_EQ(text::Base64Decode("YWJj"), "abc");
  EXPECT_EQ(text::Base64Decode("YWI="), "ab");
  EXPECT_EQ(text::Base64Decode("YQ=="), "a");
  EXPECT_EQ(text::Base64Decode(""), "");
  // The first two are not a multiple of four long, "Y===" has one "=" more than a group may have,
  // and "YQ==YQ==" is padded before its last group. A blank, unlike a line break, is not skipped.
  for (std::string_view bad : {"YQ", "YQ=", "Y===", "YQ==YQ==", "=AAA", "YW Jj"}) {
    EXPECT_FALSE(text::Base64Decode(bad).has_value()) << bad;
  }
}

TEST(ValidatorsTest, TLSProtocols) {
  // Equal bounds pass, and "auto" or an empty bound on either side ends the check early. "nan"
  // parses as a number and compares as not greater than 1.0.
  const std::pair<std::string, std::string> consistent[] = {
      {"1.2", "1.2"}, {"auto", "1.0"}, {"1.3", "Auto"}, {"", "1.0"},
      {"1.1", ""},    {"1.0", "1.3"},  {"nan", "1.0"},
  };
  for (const auto& [min, max] : consistent) {
    Result<std::string> result = validateTLSProtocols(min, max);
    ASSERT_TRUE(result.ok()) << min << " " << max << ": " << ErrorOf(result);
    EXPECT_EQ(*result, "");
  }
  // The min bound is parsed first, then max, and a parse error is passed on without saying which
  // bound it came from.
  struct Case {
    std::string min, max, message;
  } failures[] = {
      {"1.3", "1.2", "tls protocol min value: 1.3 is greater than max 1.2"},
      {"abc", "1.2", "strconv.ParseFloat: parsing \"abc\": invalid syntax"},
      {"1.2", "abc", "strconv.ParseFloat: parsing \"abc\": invalid syntax"},
      {"1.2", "1e50", "strconv.ParseFloat: parsing \"1e50\": value out of range"},
  };
  for (const auto& c : failures) EXPECT_EQ(ErrorOf(validateTLSProtocols(c.min, c.max)), c.message);
}

TEST(ValidatorsTest, IstioTLSProtocolVersion) {
  // Case is ignored for "auto" only in the input; the constants come back exactly as listed.
  const std::pair<std::string, std::string> known[] = {
      {"auto", "TLS_AUTO"}, {"Auto", "TLS_AUTO"}, {"1.0", "TLSV1_0"},
      {"1.1", "TLSV1_1"},   {"1.2", "TLSV1_2"},   {"1.3", "TLSV1_3"},
  };
  for (const auto& [in, want] : known) EXPECT_EQ(*istioTLSProtocolVersion(in), want);
  for (std::string_view bad : {" 1.2", "1.20", "", "TLSV1_2"}) {
    EXPECT_EQ(ErrorOf(istioTLSProtocolVersion(bad)),
              "supported tls protocol are: auto, 1.0, 1.1, 1.2 and 1.3");
  }
}

TEST(ValidatorsTest, InstanceID) {
  // 63 bytes is the longest ID accepted, and one more must fail with the actual length in the
  // message.
  const std::string longest(63, 'i');
  EXPECT_EQ(*validateInstanceID(longest), longest);
  const std::string too_long(64, 'i');
  EXPECT_EQ(ErrorOf(validateInstanceID(too_long)),
            "instanceID " + too_long + " (64) exceeds char lenght (63) limit");
  EXPECT_EQ(ErrorOf(validateInstanceID("")), "please provide instanceID");
}

TEST(ValidatorsTest, VersionLabel) {
  // A single character passes because it is both the first and the last, and hyphens may follow
  // each other inside. "a\n" guards against the habit of some regex engines to let "$" match
  // before a final line break.
  for (std::string_view good : {"a", "1-8-0", "rc2-hotfix", "a--b"}) EXPECT_EQ(*validateVersion(good), good);
  for (std::string_view bad : {"", "-a", "a-", "A1", "1.8.0", "a_b", "a\n"}) {
    EXPECT_EQ(ErrorOf(validateVersion(bad)),
              "invalid version " + std::string(bad) + ", expected regex: ^[a-z0-9]([a-z0-9-]*[a-z0-9])?$");
  }
}

}  // namespace
}  // namespace zorvan::render

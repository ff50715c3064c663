/*
 * Checks both encoders and the decoder against the same byte strings, one for each padding length.
 */
#include "text/base64.h"

#include <gtest/gtest.h>

namespace zorvan::text {
namespace {

TEST(Base64, RoundTripsEveryPaddingLength) {
  struct Case {
    std::string bytes;
    std::string text;
    std::string url;
  };
  // The explicit length keeps the zero byte inside the last string, whose text contains both
  // characters that differ in the URL form.
  for (const Case& c : {Case{"", "", ""}, Case{"f", "Zg==", "Zg"}, Case{"fo", "Zm8=", "Zm8"},
                        Case{"foo", "Zm9v", "Zm9v"}, Case{std::string("\xff\x00\xfe", 3), "/wD+", "_wD-"}}) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64URLEncode(c.bytes), c.url);
    EXPECT_EQ(Base64Decode(c.text), c.bytes);
  }
  EXPECT_EQ(Base64Decode("Zm\r\n9v\n"), "foo");  // line breaks anywhere are skipped
  // The last entry shows that the URL alphabet is refused.
  for (const char* broken : {"Zg=", "Z===", "Zg==Zm8=", "Zm9v!A==", "Zm9v_wD-"}) {
    EXPECT_EQ(Base64Decode(broken), std::nullopt) << broken;
  }
}

}  // namespace
}  // namespace zorvan::text

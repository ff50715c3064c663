/*
 * Runs the encoder over a table of inputs and expected segments: plain names, separators, a
 * percent sign, a space, dot segments and the empty text.
 */
#include "cloud/path_segment.h"

#include <gtest/gtest.h>

namespace zorvan::cloud {
namespace {

TEST(PathSegment, KeepsNamesAndEscapesWhatWouldChangeThePath) {
  const std::pair<std::string, std::string> cases[] = {
      {"my-org_1.test~x", "my-org_1.test~x"},
      {"project:with@colon", "project:with@colon"},
      {"a/b", "a%2Fb"},
      {"x?y#z", "x%3Fy%23z"},
      {"50%", "50%25"},
      {"a b", "a%20b"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"", ""},
  };
  for (const auto& [text, segment] : cases) EXPECT_EQ(PathSegment(text), segment) << text;
}

}  // namespace
}  // namespace zorvan::cloud

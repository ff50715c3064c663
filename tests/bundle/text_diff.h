#pragma once

#include <string>
#include <string_view>

namespace zorvan::bundle_test {

// Empty when the texts are equal; otherwise a diff-like account of where
// they part: the first differing line's number, a few common lines before
// it, then the expected lines ("-") and the actual lines ("+") of the
// differing stretch (the common start and end trimmed), each side cut off
// after max_lines lines.
std::string DescribeDifference(std::string_view expected, std::string_view actual, size_t max_lines = 40);

}  // namespace zorvan::bundle_test

#include "text_diff.h"

#include <algorithm>
#include <vector>

#include "unified_diff.h"

namespace zorvan::bundle_test {
namespace {

void AppendSide(std::string& out, char mark, const std::vector<std::string_view>& lines, size_t from,
                size_t to, size_t max_lines) {
  const size_t shown = std::min(to - from, max_lines);
  for (size_t i = from; i < from + shown; ++i) {
    out += mark;
    out += lines[i];
    if (!lines[i].ends_with('\n')) out += "\\ no line feed at the end\n";
  }
  if (to - from > shown) out += mark + std::string(" ... ") + std::to_string(to - from - shown) + " more\n";
}

}  // namespace

std::string DescribeDifference(std::string_view expected, std::string_view actual, size_t max_lines) {
  if (expected == actual) return "";
  const std::vector<std::string_view> want = demo::LinesWithFeeds(expected);
  const std::vector<std::string_view> got = demo::LinesWithFeeds(actual);
  size_t head = 0;
  while (head < want.size() && head < got.size() && want[head] == got[head]) ++head;
  size_t tail = 0;
  while (tail < want.size() - head && tail < got.size() - head &&
         want[want.size() - 1 - tail] == got[got.size() - 1 - tail]) {
    ++tail;
  }

  constexpr size_t kContext = 3;
  std::string out = "first difference at line " + std::to_string(head + 1) + " (" +
                    std::to_string(want.size() - head - tail) + " expected line(s) replaced by " +
                    std::to_string(got.size() - head - tail) + " actual line(s)):\n";
  for (size_t i = head > kContext ? head - kContext : 0; i < head; ++i) {
    out += ' ';
    out += want[i];
  }
  AppendSide(out, '-', want, head, want.size() - tail, max_lines);
  AppendSide(out, '+', got, head, got.size() - tail, max_lines);
  return out;
}

}  // namespace zorvan::bundle_test

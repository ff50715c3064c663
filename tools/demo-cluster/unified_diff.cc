#include "unified_diff.h"

#include <algorithm>
#include <vector>

namespace zorvan::demo {
namespace {

constexpr size_t kContext = 3;

enum class Op : char { kKeep = ' ', kRemove = '-', kAdd = '+' };

// A shortest edit script (Myers). Each round d keeps only the 2d+1 diagonals
// it can reach, so the memory grows with the square of the number of edits,
// not with the length of the texts.
std::vector<Op> EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const long n = static_cast<long>(a.size());
  const long m = static_cast<long>(b.size());
  std::vector<std::vector<long>> rounds;  // rounds[d][k + d]: furthest x on diagonal k
  long final_d = 0;
  for (long d = 0;; ++d) {
    std::vector<long> v(static_cast<size_t>(2 * d + 1));
    const std::vector<long>* previous = d == 0 ? nullptr : &rounds.back();
    auto at = [&](long k) { return (*previous)[static_cast<size_t>(k + d - 1)]; };
    bool done = false;
    for (long k = -d; k <= d; k += 2) {
      long x;
      if (d == 0) {
        x = 0;
      } else if (k == -d || (k != d && at(k - 1) < at(k + 1))) {
        x = at(k + 1);
      } else {
        x = at(k - 1) + 1;
      }
      long y = x - k;
      while (x < n && y < m && a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]) {
        ++x;
        ++y;
      }
      v[static_cast<size_t>(k + d)] = x;
      if (x >= n && y >= m) done = true;
    }
    rounds.push_back(std::move(v));
    if (done) {
      final_d = d;
      break;
    }
  }

  std::vector<Op> script;
  long x = n;
  long y = m;
  for (long d = final_d; d > 0; --d) {
    const std::vector<long>& previous = rounds[static_cast<size_t>(d - 1)];
    auto at = [&](long k) { return previous[static_cast<size_t>(k + d - 1)]; };
    const long k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const long previous_k = down ? k + 1 : k - 1;
    const long previous_x = at(previous_k);
    const long previous_y = previous_x - previous_k;
    while (x > previous_x && y > previous_y) {
      script.push_back(Op::kKeep);
      --x;
      --y;
    }
    script.push_back(down ? Op::kAdd : Op::kRemove);
    x = previous_x;
    y = previous_y;
  }
  while (x > 0 && y > 0) {
    script.push_back(Op::kKeep);
    --x;
    --y;
  }
  std::reverse(script.begin(), script.end());
  return script;
}

// "start,count" as diff writes a range: the count is left out when it is 1,
// and an empty range names the line before it.
std::string Range(size_t start, size_t count) {
  if (count == 1) return std::to_string(start + 1);
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

void AppendLine(std::string& out, char mark, std::string_view line) {
  out += mark;
  out += line;
  if (!line.ends_with('\n')) out += "\n\\ No newline at end of file\n";
}

}  // namespace

std::vector<std::string_view> LinesWithFeeds(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return lines;
}

std::string UnifiedDiff(std::string_view from_name, std::string_view to_name, std::string_view before,
                        std::string_view after) {
  if (before == after) return "";
  const std::vector<std::string_view> a = LinesWithFeeds(before);
  const std::vector<std::string_view> b = LinesWithFeeds(after);
  const std::vector<Op> script = EditScript(a, b);

  std::string out = "--- " + std::string(from_name) + "\n+++ " + std::string(to_name) + "\n";
  // Position in the script and in both texts of every step.
  struct Step {
    Op op;
    size_t a, b;
  };
  std::vector<Step> steps;
  steps.reserve(script.size());
  size_t ai = 0;
  size_t bi = 0;
  for (Op op : script) {
    steps.push_back({op, ai, bi});
    if (op != Op::kAdd) ++ai;
    if (op != Op::kRemove) ++bi;
  }

  size_t i = 0;
  while (i < steps.size()) {
    while (i < steps.size() && steps[i].op == Op::kKeep) ++i;
    if (i == steps.size()) break;
    const size_t begin = i >= kContext ? i - kContext : 0;
    // The hunk runs on while the next change is near enough for the context
    // of both to meet.
    size_t end = i;
    while (true) {
      while (end < steps.size() && steps[end].op != Op::kKeep) ++end;
      size_t keep = end;
      while (keep < steps.size() && steps[keep].op == Op::kKeep) ++keep;
      if (keep == steps.size() || keep - end > 2 * kContext) {
        end = std::min(end + kContext, keep);
        break;
      }
      end = keep;
    }
    size_t a_count = 0;
    size_t b_count = 0;
    for (size_t s = begin; s < end; ++s) {
      if (steps[s].op != Op::kAdd) ++a_count;
      if (steps[s].op != Op::kRemove) ++b_count;
    }
    out += "@@ -" + Range(steps[begin].a, a_count) + " +" + Range(steps[begin].b, b_count) + " @@\n";
    for (size_t s = begin; s < end; ++s) {
      const Step& step = steps[s];
      AppendLine(out, static_cast<char>(step.op), step.op == Op::kAdd ? b[step.b] : a[step.a]);
    }
    i = end;
  }
  return out;
}

}  // namespace zorvan::demo

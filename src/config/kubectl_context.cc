#include "config/kubectl_context.h"

#include <string_view>

#include "cluster/process.h"

namespace zorvan::config {
namespace {

// Length of the white-space character at text[i] (ASCII and Unicode spaces),
// or 0.
size_t SpaceAt(std::string_view text, size_t i) {
  static constexpr std::string_view kWide[] = {
      "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  char c = text[i];
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (std::string_view space : kWide) {
    if (text.substr(i, space.size()) == space) return space.size();
  }
  return 0;
}

size_t SpaceEndingAt(std::string_view text, size_t end) {
  for (size_t length = 1; length <= 3 && length <= end; ++length) {
    if (SpaceAt(text, end - length) == length) return length;
  }
  return 0;
}

std::string TrimSpace(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t length = SpaceAt(text, begin);
    if (length == 0) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t length = SpaceEndingAt(text, end);
    if (length == 0) break;
    end -= length;
  }
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string KubectlCurrentContext() {
  const cluster::CombinedRun run = cluster::RunCapturingCombined({"kubectl", "config", "current-context"});
  if (run.outcome) return "";
  return TrimSpace(run.text);
}

}  // namespace zorvan::config

#include "cmd/suggestions.h"

#include <algorithm>
#include <vector>

namespace zorvan::cmd {
namespace {

constexpr size_t kMaxDistance = 2;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Edit distance with one row of memory; the word may be long, the names are
// short.
size_t Distance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string Suggestions(const Command& parent, std::string_view word) {
  const std::string typed = Lower(word);
  std::string lines;
  for (const auto& child : parent.Commands()) {
    if (child->isHelpCommand || child->hidden || !(child->Runnable() || child->HasSubCommands())) continue;
    const std::string name = Lower(child->Name());
    // Words much longer than any name cannot be close; skip the work.
    const bool close = typed.size() <= name.size() + kMaxDistance && Distance(typed, name) <= kMaxDistance;
    if (close || name.rfind(typed, 0) == 0) lines += "\t" + child->Name() + "\n";
  }
  return lines.empty() ? "" : "\n\nDid you mean this?\n" + lines;
}

}  // namespace zorvan::cmd

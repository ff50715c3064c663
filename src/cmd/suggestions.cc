/*
 * Builds the hint for a mistyped command in one pass over the parent's children, comparing
 * lower-cased names but printing each name in its own spelling.
 */
#include "cmd/suggestions.h"

#include "text/edit_distance.h"

namespace zorvan::cmd {
namespace {

constexpr size_t kMaxDistance = 2;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string Suggestions(const Command& parent, std::string_view word) {
  const std::string typed = Lower(word);
  std::string lines;
  for (const auto& child : parent.Commands()) {
    if (child->isHelpCommand || child->hidden || !(child->Runnable() || child->HasSubCommands())) continue;
    const std::string name = Lower(child->Name());
    // Words much longer than any name cannot be close; skip the work.
    const bool close =
        typed.size() <= name.size() + kMaxDistance && text::EditDistance(typed, name) <= kMaxDistance;
    // The prefix test catches abbreviations beyond the edit bound: "ver" is four edits from
    // "version" yet suggests it.
    if (close || name.rfind(typed, 0) == 0) lines += "\t" + child->Name() + "\n";
  }
  return lines.empty() ? "" : "\n\nDid you mean this?\n" + lines;
}

}  // namespace zorvan::cmd

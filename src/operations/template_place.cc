#include "operations/template_place.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zorvan::operations {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// A line of the form `KEY: ...` or `- KEY: ...`.
struct KeyLine {
  std::string_view key;
  std::string_view value;
  uint32_t line = 0;
  uint32_t column = 0;
  size_t document = 0;
  size_t parent = kNone;  // the nearest key line above it with less indentation
  bool fragment = false;  // under an indented key with nothing above it: a defined block's text
};

bool ReadKeyLine(std::string_view line, KeyLine& out) {
  size_t at = line.find_first_not_of(' ');
  while (at != std::string_view::npos && line.substr(at).starts_with("- ")) {
    at = line.find_first_not_of(' ', at + 2);
  }
  if (at == std::string_view::npos || line[at] == '#' || line.substr(at).starts_with("{{")) return false;
  size_t colon = 0;
  if (line[at] == '"' || line[at] == '\'') {
    const size_t close = line.find(line[at], at + 1);
    if (close == std::string_view::npos) return false;
    out.key = line.substr(at + 1, close - at - 1);
    colon = close + 1;
    if (colon >= line.size() || line[colon] != ':') return false;
  } else {
    for (colon = line.find(':', at); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
      if (colon + 1 == line.size() || line[colon + 1] == ' ' || line[colon + 1] == '\t' ||
          line[colon + 1] == '\r') {
        break;
      }
    }
    if (colon == std::string_view::npos) return false;
    out.key = line.substr(at, colon - at);
  }
  if (colon + 1 < line.size() && line[colon + 1] != ' ' && line[colon + 1] != '\t' &&
      line[colon + 1] != '\r') {
    return false;
  }
  std::string_view value = line.substr(colon + 1);
  const size_t first = value.find_first_not_of(" \t");
  value = first == std::string_view::npos ? std::string_view() : value.substr(first);
  const size_t last = value.find_last_not_of(" \t\r");
  out.value = value.substr(0, last == std::string_view::npos ? 0 : last + 1);
  out.column = static_cast<uint32_t>(at + 1);
  return true;
}

bool IsDefineLine(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || !line.substr(first).starts_with("{{")) return false;
  line.remove_prefix(first + 2);
  const size_t word = line.find_first_not_of("- \t");
  return word != std::string_view::npos && line.substr(word).starts_with("define ");
}

std::vector<KeyLine> ReadKeyLines(std::string_view text, std::vector<std::string_view>& document_kinds) {
  std::vector<KeyLine> lines;
  std::vector<size_t> open;  // indexes of the keys enclosing the next line
  document_kinds.assign(1, {});
  uint32_t number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++number;
    if (line.starts_with("---")) {
      open.clear();
      document_kinds.emplace_back();
      continue;
    }
    // A defined block's text stands under no key of the lines above it.
    if (IsDefineLine(line)) open.clear();
    KeyLine key;
    if (!ReadKeyLine(line, key)) continue;
    key.line = number;
    key.document = document_kinds.size() - 1;
    while (!open.empty() && lines[open.back()].column >= key.column) open.pop_back();
    key.parent = open.empty() ? kNone : open.back();
    key.fragment = key.parent == kNone ? key.column > 1 : lines[key.parent].fragment;
    if (key.column == 1 && key.key == "kind" && document_kinds.back().empty())
      document_kinds.back() = key.value;
    open.push_back(lines.size());
    lines.push_back(key);
  }
  return lines;
}

std::vector<std::string_view> PathKeys(std::string_view path) {
  std::vector<std::string_view> keys;
  while (!path.empty()) {
    const size_t dot = std::min(path.find('.'), path.size());
    std::string_view key = path.substr(0, dot);
    key = key.substr(0, std::min(key.find('['), key.size()));
    if (!key.empty()) keys.push_back(key);
    path.remove_prefix(std::min(dot + 1, path.size()));
  }
  return keys;
}

// How well the keys above a line agree with the first `depth` keys of a
// path that ends in the line's own key: 0 when they contradict it, the
// number of keys that agree when the line is in a fragment (a defined block,
// indented, with nothing above it), and more than any such count when the
// line's keys are the path's exactly.
size_t Score(const std::vector<KeyLine>& lines, const KeyLine& line,
             const std::vector<std::string_view>& keys, size_t depth) {
  const KeyLine* at = &line;
  for (size_t matched = 1;; ++matched) {
    if (at->parent == kNone) {
      if (matched == depth && at->column == 1) return keys.size() + 1;
      return at->column == 1 ? 0 : matched;
    }
    at = &lines[at->parent];
    if (matched == depth || at->key != keys[depth - 1 - matched]) return 0;
  }
}

}  // namespace

TemplatePlace FindTemplatePlace(std::string_view text, std::string_view kind, std::string_view path) {
  std::vector<std::string_view> document_kinds;
  const std::vector<KeyLine> lines = ReadKeyLines(text, document_kinds);
  bool kind_named = false;
  for (std::string_view named : document_kinds) kind_named = kind_named || named == kind;
  const auto eligible = [&](const KeyLine& line) {
    return !kind_named || line.fragment || document_kinds[line.document].empty() ||
           document_kinds[line.document] == kind;
  };
  const std::vector<std::string_view> keys = PathKeys(path);
  for (size_t depth = keys.size(); depth > 0; --depth) {
    const KeyLine* best = nullptr;
    size_t best_score = 0;
    for (const KeyLine& line : lines) {
      if (line.key != keys[depth - 1] || !eligible(line)) continue;
      const size_t score = Score(lines, line, keys, depth);
      if (score > best_score) {
        best = &line;
        best_score = score;
      }
    }
    if (best != nullptr) return {best->line, best->column};
  }
  for (const KeyLine& line : lines) {
    if (line.column == 1 && line.key == "kind" && line.value == kind) return {line.line, line.column};
  }
  return {};
}

}  // namespace zorvan::operations

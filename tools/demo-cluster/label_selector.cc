/*
 * Turns a selector string into a list of requirements and tests objects against it. Parse cuts the
 * text at top-level commas, picks an operator for each part, and checks key and values before
 * storing the requirement. Matches then looks up each requirement's key in the object's labels and
 * stops at the first one that fails.
 */
#include "label_selector.h"

#include <algorithm>

#include "kube/json_fields.h"

namespace zorvan::demo {
namespace {

// The slash is allowed for prefixed keys such as "app.kubernetes.io/name"; Parse excludes it again
// for values.
bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '/';
}

// Strips spaces only, not tabs or newlines. The result is a view into the caller's text and must
// not outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsKey(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), IsKeyCharacter);
}

// The requirements, split at the commas outside parentheses.
std::vector<std::string_view> Split(std::string_view text) {
  // "a in (x,y),b" gives "a in (x,y)" and "b", since the inner comma is seen at depth 1.
  std::vector<std::string_view> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')') --depth;
    if (text[i] == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The last part is added even when empty, so a trailing comma as in "a," yields an empty
  // requirement, which Parse rejects for its missing key.
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

Result<LabelSelector> LabelSelector::Parse(std::string_view text) {
  LabelSelector selector;
  if (Trimmed(text).empty()) return selector;
  const auto invalid = [&](std::string_view why) {
    return Error("the provided selector \"" + std::string(text) + "\" is not valid: " + std::string(why));
  };
  for (std::string_view part : Split(text)) {
    part = Trimmed(part);
    Requirement requirement;
    // The order of these tests matters: "a!=b" also contains "=", so trying "=" first would give
    // the key "a!". The set forms come before both.
    if (part.starts_with('!')) {
      requirement.key = Trimmed(part.substr(1));
      requirement.op = Operator::kNotExists;
    } else if (const size_t set = part.find(" in ("); set != std::string_view::npos) {
      requirement.key = Trimmed(part.substr(0, set));
      requirement.op = Operator::kIn;
      // Skips four of the five characters of " in (" so that the parenthesis stays for the check
      // below: "env in (a,b)" leaves "(a,b)". The notin branch does the same with seven of eight.
      part = part.substr(set + 4);
    } else if (const size_t notSet = part.find(" notin ("); notSet != std::string_view::npos) {
      requirement.key = Trimmed(part.substr(0, notSet));
      requirement.op = Operator::kNotIn;
      part = part.substr(notSet + 7);
    } else if (const size_t differs = part.find("!="); differs != std::string_view::npos) {
      requirement.key = Trimmed(part.substr(0, differs));
      requirement.op = Operator::kNotEquals;
      requirement.values.emplace_back(Trimmed(part.substr(differs + 2)));
    } else if (const size_t equals = part.find('='); equals != std::string_view::npos) {
      requirement.key = Trimmed(part.substr(0, equals));
      requirement.op = Operator::kEquals;
      // In "a==b" the first "=" is at 1 and the value starts at 3; in "a=b" it starts at 2.
      const size_t value = part.substr(equals + 1).starts_with('=') ? equals + 2 : equals + 1;
      requirement.values.emplace_back(Trimmed(part.substr(value)));
    } else {
      // A bare key keeps the default operator, kExists.
      requirement.key = part;
    }
    if (!IsKey(requirement.key)) return invalid("found '" + std::string(part) + "', expected: identifier");
    if (requirement.op == Operator::kIn || requirement.op == Operator::kNotIn) {
      // Passing both tests means at least two characters, so size() - 2 below cannot wrap. "()"
      // gives a single empty value.
      if (!part.starts_with('(') || !part.ends_with(')'))
        return invalid("found '" + std::string(part) + "', expected: ')'");
      for (std::string_view value : Split(part.substr(1, part.size() - 2))) {
        requirement.values.emplace_back(Trimmed(value));
      }
    }
    for (const std::string& value : requirement.values) {
      // An empty value is accepted: "key=" asks for a label that is present with empty text.
      if (!value.empty() &&
          !std::all_of(value.begin(), value.end(), [](char c) { return IsKeyCharacter(c) && c != '/'; })) {
        return invalid("invalid label value: \"" + value + "\"");
      }
    }
    selector.requirements_.push_back(std::move(requirement));
  }
  return selector;
}

bool LabelSelector::Matches(const nlohmann::json& object) const {
  const nlohmann::json& labels = kube::ObjectAt(kube::ObjectAt(object, "metadata"), "labels");
  return std::all_of(requirements_.begin(), requirements_.end(), [&](const Requirement& requirement) {
    const nlohmann::json* label = kube::Member(labels, requirement.key);
    // A label whose value is not a string counts as absent.
    const bool present = label != nullptr && label->is_string();
    const std::string value = present ? label->get<std::string>() : std::string();
    // The equality operators hold exactly one value, so they can share this membership test with
    // the set operators. An absent label is never listed, which makes "key!=value" and "key notin
    // (...)" match objects without the key.
    const bool listed = present && std::find(requirement.values.begin(), requirement.values.end(), value) !=
                                       requirement.values.end();
    switch (requirement.op) {
      case Operator::kEquals:
      case Operator::kIn: return listed;
      case Operator::kNotEquals:
      case Operator::kNotIn: return !listed;
      case Operator::kExists: return present;
      case Operator::kNotExists: return !present;
    }
    return false;
  });
}

}  // namespace zorvan::demo

/*
 * Parses command-line words against a set of flags and lays out their help listing. Parse walks
 * the words once and sends those that begin with a dash to ParseLong or ParseShort, which find the
 * flag, settle where its value comes from and store it through SetValue. Both may consume the
 * following word by moving the shared iterator, after RefusesAsValue has had its say. The set
 * holds pointers, so the flags must outlive it.
 */
#include "cmd/flag_set.h"

#include <algorithm>

#include "text/quote.h"

namespace zorvan::cmd {
namespace {

// A byte shown as a quoted character, as the parser's messages show it.
std::string QuoteChar(char c) {
  // The unsigned byte keeps values from 0x80 up positive for the comparison and the shift. Such a
  // byte is written as the two-byte UTF-8 form of the code point with the same number: 0xE9
  // becomes 0xC3 0xA9.
  const auto byte = static_cast<unsigned char>(c);
  if (byte == '\'') return "'\\''";
  std::string utf8;
  if (byte < 0x80) {
    utf8 = std::string(1, c);
  } else {
    utf8 += static_cast<char>(0xC0 | (byte >> 6));
    utf8 += static_cast<char>(0x80 | (byte & 0x3F));
  }
  std::string quoted = text::Quote(utf8);
  // Within single quotes a double quote needs no backslash, so its escaped form is replaced. Other
  // characters keep the escapes from Quote and just change their outer quotes.
  if (quoted == "\"\\\"\"") return "'\"'";
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

Status SetValue(Flag& flag, std::string_view value) {
  Status set = flag.Set(value);
  if (set) return set;
  // Names the flag with both spellings when it has a shorthand, as in "-f, --file", and otherwise
  // with the long one alone, as in "--v".
  std::string name =
      flag.shorthand != '\0' ? std::string("-") + flag.shorthand + ", --" + flag.name : "--" + flag.name;
  return Error("invalid argument " + text::Quote(value) + " for " + text::Quote(name) +
               " flag: " + set.error().message());
}

std::string_view TrimTrailingSpace(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t' ||
                           text.back() == '\r' || text.back() == '\v' || text.back() == '\f')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Names alone are compared. Two flags with different names may share a shorthand, and
// LookupShorthand then finds the one added first.
void FlagSet::AddIfAbsent(Flag* flag) {
  if (Lookup(flag->name) == nullptr) flags_.push_back(flag);
}

Flag* FlagSet::Lookup(std::string_view name) const {
  for (Flag* flag : flags_) {
    if (flag->name == name) return flag;
  }
  return nullptr;
}

Flag* FlagSet::LookupShorthand(char shorthand) const {
  for (Flag* flag : flags_) {
    // Flags without a shorthand store '\0', so without the first test a zero byte would match
    // them.
    if (flag->shorthand != '\0' && flag->shorthand == shorthand) return flag;
  }
  return nullptr;
}

bool FlagSet::HasVisible() const {
  return std::any_of(flags_.begin(), flags_.end(), [](const Flag* flag) { return !flag->hidden; });
}

// Flags are set as their words are reached, so an error in a later word leaves the earlier flags
// changed. An empty word and a lone "-" are positional.
Result<std::vector<std::string>> FlagSet::Parse(const std::vector<std::string>& words) {
  std::vector<std::string> positional;
  auto next = words.begin();
  while (next != words.end()) {
    const std::string& word = *next++;
    if (word.size() < 2 || word[0] != '-') {
      positional.push_back(word);
      continue;
    }
    Status parsed;
    if (word[1] == '-') {
      if (word.size() == 2) {
        // The words after "--" are copied unread, even those that look like flags.
        positional.insert(positional.end(), next, words.end());
        break;
      }
      parsed = ParseLong(word, next, words.end());
    } else {
      parsed = ParseShort(word, next, words.end());
    }
    if (!parsed) return parsed.error();
  }
  return positional;
}

Status FlagSet::ParseLong(std::string_view word, std::vector<std::string>::const_iterator& next,
                          std::vector<std::string>::const_iterator end) {
  std::string_view name = word.substr(2);
  // Catches "---x" and "--=x". A bare "--" does not get here, because Parse handles it.
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Error("bad flag syntax: " + std::string(word));
  }
  const size_t equals = name.find('=');
  const bool hasValue = equals != std::string_view::npos;
  std::string_view value;
  if (hasValue) {
    value = name.substr(equals + 1);
    name = name.substr(0, equals);
  }
  Flag* flag = Lookup(name);
  if (flag == nullptr) return Error("unknown flag: --" + std::string(name));
  if (hasValue) return SetValue(*flag, value);
  // A boolean does not look at the next word: in "--verbose false" the flag becomes true and
  // "false" is left as a positional word.
  if (flag->TakesNoValue()) return SetValue(*flag, "true");
  if (next == end || RefusesAsValue(*flag, *next)) return Error("flag needs an argument: --" + flag->name);
  return SetValue(*flag, *next++);
}

// Flags of other types take any word, so "--v -1" gives -1. For a single dash the first letter
// decides, so "-hf" is refused when h is known. For two dashes the name is cut at "=", so
// "--env=x" is refused like "--env", while a bare "--" has no name and is accepted.
bool FlagSet::RefusesAsValue(const Flag& flag, std::string_view following) const {
  if (flag.type != FlagType::kString || following.size() < 2 || following[0] != '-') return false;
  if (following[1] != '-') return LookupShorthand(following[1]) != nullptr;
  std::string_view name = following.substr(2);
  name = name.substr(0, name.find('='));
  return !name.empty() && Lookup(name) != nullptr;
}

// "-abc" is a run of shorthands; "-f=value", "-fvalue" and "-f value" give
// a value to the last of them.
Status FlagSet::ParseShort(std::string_view word, std::vector<std::string>::const_iterator& next,
                           std::vector<std::string>::const_iterator end) {
  std::string_view shorthands = word.substr(1);
  // Every shorthand in a run sees the same following word.
  const auto following = next;
  while (!shorthands.empty()) {
    const char c = shorthands[0];
    Flag* flag = LookupShorthand(c);
    if (flag == nullptr) {
      return Error("unknown shorthand flag: " + QuoteChar(c) + " in -" + std::string(shorthands));
    }
    std::string_view value;
    std::string_view rest = shorthands.substr(1);
    // More than two characters are required, so "-f=" does not match here. It falls through to the
    // attached form below and gives the value "=", not an empty one.
    if (shorthands.size() > 2 && shorthands[1] == '=') {
      value = shorthands.substr(2);
      rest = {};
    } else if (flag->TakesNoValue()) {
      value = "true";
    } else if (shorthands.size() > 1) {
      value = shorthands.substr(1);
      rest = {};
    } else if (following != end && !RefusesAsValue(*flag, *following)) {
      // This branch is reached with a single letter left, so rest is empty and the loop ends after
      // the value is stored.
      value = *following;
      next = following + 1;
    } else if (following != end) {
      // The wording depends on the cause: a refused following word names the long flag, while a
      // missing word names the letter and the run it stands in.
      return Error("flag needs an argument: --" + flag->name);
    } else {
      return Error("flag needs an argument: " + QuoteChar(c) + " in -" + std::string(shorthands));
    }
    Status set = SetValue(*flag, value);
    if (!set) return set;
    shorthands = rest;
  }
  return Ok();
}

std::string FlagSet::Usages() const {
  std::vector<const Flag*> sorted;
  for (const Flag* flag : flags_) {
    if (!flag->hidden) sorted.push_back(flag);
  }
  // Sorts a copy, so the order in which the flags were added stays as it is for lookups.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Flag* a, const Flag* b) { return a->name < b->name; });

  struct Line {
    std::string head, usage;
  };
  std::vector<Line> lines;
  size_t width = 0;
  for (const Flag* flag : sorted) {
    Line line;
    line.head = flag->shorthand != '\0' ? std::string("  -") + flag->shorthand + ", --" + flag->name
                                        : "      --" + flag->name;
    // A name in back quotes inside the usage names the value; it loses the
    // quotes in the text.
    std::string usage = flag->usage;
    std::string valueName(flag->type == FlagType::kBool ? "" : flag->TypeName());
    const size_t open = usage.find('`');
    if (open != std::string::npos) {
      const size_t close = usage.find('`', open + 1);
      if (close != std::string::npos) {
        valueName = usage.substr(open + 1, close - open - 1);
        usage.replace(open, close - open + 1, valueName);
      }
    }
    if (!valueName.empty()) line.head += " " + valueName;
    // The widest head is padded by one space, and the output loop puts one more on either side of
    // the padding. The longest line thus has three spaces before its usage text, and shorter heads
    // get more to reach the same column.
    width = std::max(width, line.head.size() + 1);
    if (!flag->DefaultIsZero()) {
      usage += flag->type == FlagType::kString ? " (default " + text::Quote(flag->defaultValue) + ")"
                                               : " (default " + flag->defaultValue + ")";
    }
    line.usage = std::move(usage);
    lines.push_back(std::move(line));
  }
  std::string out;
  for (const Line& line : lines) {
    out += line.head;
    out += ' ';
    out.append(width - line.head.size(), ' ');
    out += ' ';
    out += line.usage;
    out += '\n';
  }
  // Drops the last newline, so the caller decides what follows the listing.
  return std::string(TrimTrailingSpace(out));
}

}  // namespace zorvan::cmd

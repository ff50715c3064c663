/*
 * Turns a JSON value into block-style YAML by walking it recursively and appending to one string.
 * WriteYaml picks the top-level form; Mapping and Sequence write indentation, keys and dashes and
 * pass non-empty children down, while scalars and empty containers end in Inline, whose caller
 * adds the closing line feed. A text with line feeds becomes a literal block if it can; other
 * texts are plain where that reads back unchanged, else quoted.
 */
#include "yaml_writer.h"

#include <string_view>

#include "kube/yaml_stream.h"
#include "text/quote.h"

namespace zorvan::demo {
namespace {

using nlohmann::json;

// Bytes from 0x80 up pass, so UTF-8 text needs no escapes; a tab or another control character does
// not pass and leads to double quotes.
bool Printable(unsigned char c) {
  return c == '\n' || (c >= 0x20 && c != 0x7f);
}

// Whether libyaml would write the text as a plain scalar in block context.
bool PlainAllowed(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  if (text.starts_with("---") || text.starts_with("...")) return false;
  constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";
  if (kIndicators.find(text.front()) != std::string_view::npos) {
    // A leading '-', '?' or ':' is an indicator only when a blank or nothing follows: "-x" can
    // stay plain, "- x" and "-" cannot.
    const bool spaced = text.size() == 1 || text[1] == ' ';
    if (!(text.front() == '-' || text.front() == '?' || text.front() == ':') || spaced) return false;
  }
  if (text.back() == ':') return false;
  // ": " would end a key and " #" would start a comment; "a:b" and "a#b" have neither and pass.
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) return false;
  for (unsigned char c : text) {
    if (c == '\n' || !Printable(c)) return false;
  }
  return true;
}

// Reads up to max digits and leaves end just past the last one, even on failure, so the caller can
// look at the separator there. Since from is passed by value, a caller may give end + 1 as from
// and end itself as the result.
bool Digits(std::string_view text, size_t from, size_t min, size_t max, size_t& end) {
  end = from;
  while (end < text.size() && end - from < max && text[end] >= '0' && text[end] <= '9') ++end;
  return end - from >= min;
}

// A date (2006-1-2), alone or followed by a time: a timestamp to the client.
bool ReadsAsTimestamp(std::string_view text) {
  size_t end = 0;
  if (!Digits(text, 0, 4, 4, end) || end >= text.size() || text[end] != '-') return false;
  if (!Digits(text, end + 1, 1, 2, end) || end >= text.size() || text[end] != '-') return false;
  if (!Digits(text, end + 1, 1, 2, end)) return false;
  if (end == text.size()) return true;
  const char separator = text[end];
  // A digit must follow the separator: "2006-1-2T3" is a timestamp, "2006-1-2 x" is text.
  return (separator == 'T' || separator == 't' || separator == ' ') && end + 1 < text.size() &&
         text[end + 1] >= '0' && text[end + 1] <= '9';
}

bool ReadsAsText(std::string_view text) {
  if (!kube::ResolvePlainScalar(text).is_string() || ReadsAsTimestamp(text)) return false;
  // A sexagesimal number such as 1:20 is one in YAML 1.1.
  const size_t colon = text.find(':');
  // "1:20" is caught here, while ":20" (colon first) and "1:2a" (a letter) are not.
  if (colon != std::string_view::npos && colon > 0 &&
      text.find_first_not_of("0123456789:._+-") == std::string_view::npos) {
    return false;
  }
  return true;
}

// The escapes of %q are all escapes of YAML's double-quoted style too.
std::string DoubleQuoted(std::string_view text) {
  return text::Quote(text);
}

// Doubles each quote, so it's becomes 'it''s'. This style has no other escape, so ScalarText sends
// control characters and line feeds to DoubleQuoted first.
std::string SingleQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// A literal block needs lines without trailing blanks, printable text and a
// first line that does not begin with a blank.
bool LiteralAllowed(std::string_view text) {
  // A leading blank would be counted as part of the block's indentation.
  if (text.empty() || text.front() == ' ' || text.front() == '\n') return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!Printable(c)) return false;
    if (c == ' ' && (i + 1 == text.size() || text[i + 1] == '\n')) return false;
  }
  return true;
}

// The style shows why quotes were needed: text that would read as another type, such as 1:20, gets
// double quotes, and text with only troublesome punctuation, such as a: b, gets single ones.
std::string ScalarText(std::string_view text) {
  if (PlainAllowed(text) && ReadsAsText(text)) return std::string(text);
  for (unsigned char c : text) {
    if (!Printable(c) || c == '\n') return DoubleQuoted(text);
  }
  if (!ReadsAsText(text)) return DoubleQuoted(text);
  return SingleQuoted(text);
}

class Writer {
 public:
  std::string out;

  // Writes a value that follows "key:" or "- " on the current line.
  void Value(const json& value, size_t indent) {
    if (value.is_object() && !value.empty()) {
      out += '\n';
      Mapping(value, indent, /*first_inline=*/false);
    } else if (value.is_array() && !value.empty()) {
      out += '\n';
      Sequence(value, indent);
    } else {
      out += ' ';
      Inline(value, indent);
      out += '\n';
    }
  }

  // With first_inline the first key continues the line after "- " and gets no indentation; the
  // later keys are indented to line up under it.
  void Mapping(const json& object, size_t indent, bool first_inline) {
    bool first = true;
    for (const auto& [key, value] : object.items()) {
      if (!(first && first_inline)) out.append(indent, ' ');
      first = false;
      // Keys do not go through String, so a line feed in a key is escaped and never opens a block.
      out += key.find('\n') == std::string::npos ? ScalarText(key) : DoubleQuoted(key);
      out += ':';
      // A sequence in a mapping stays at the mapping's indentation.
      Value(value, value.is_array() ? indent : indent + 2);
    }
  }

  void Sequence(const json& list, size_t indent) {
    for (const json& item : list) {
      out.append(indent, ' ');
      out += '-';
      if (item.is_object() && !item.empty()) {
        out += ' ';
        Mapping(item, indent + 2, /*first_inline=*/true);
      } else if (item.is_array() && !item.empty()) {
        out += ' ';
        InlineSequence(item, indent + 2);
      } else {
        out += ' ';
        Inline(item, indent + 2);
        out += '\n';
      }
    }
  }

 private:
  // A sequence that begins on the line of its parent's "- ".
  void InlineSequence(const json& list, size_t indent) {
    // Sequence indents its first line as well, so that indentation is cut out again after the
    // parent's dash: [[1,2]] gives "- - 1", then "  - 2".
    const size_t mark = out.size();
    Sequence(list, indent);
    out.erase(mark, indent);
  }

  void Inline(const json& value, size_t indent) {
    switch (value.type()) {
      case json::value_t::null: out += "null"; break;
      case json::value_t::object: out += "{}"; break;
      case json::value_t::array: out += "[]"; break;
      case json::value_t::string: String(value.get_ref<const std::string&>(), indent); break;
      default: out += value.dump(); break;
    }
  }

  void String(const std::string& text, size_t indent) {
    // A multi-line text that a block cannot hold, such as one with a blank before a line feed, is
    // double-quoted by ScalarText.
    if (text.find('\n') == std::string::npos || !LiteralAllowed(text)) {
      out += ScalarText(text);
      return;
    }
    size_t trailing = 0;
    while (trailing < text.size() && text[text.size() - 1 - trailing] == '\n') ++trailing;
    // The header records the final line feeds: "|-" for none, "|" for one, "|+" for more.
    out += trailing == 0 ? "|-" : trailing == 1 ? "|" : "|+";
    std::string_view rest(text);
    rest.remove_suffix(trailing);
    while (true) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      out += '\n';
      // Empty lines get no indentation, which would be trailing blanks.
      if (!line.empty()) out.append(indent, ' ').append(line);
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    // Starts at 1 because the caller writes the last feed: "a\n\n" adds one here and one there.
    for (size_t i = 1; i < trailing; ++i) out += '\n';
  }
};

}  // namespace

std::string WriteYaml(const json& value) {
  Writer writer;
  if (value.is_object() && !value.empty()) {
    writer.Mapping(value, 0, /*first_inline=*/false);
  } else if (value.is_array() && !value.empty()) {
    writer.Sequence(value, 0);
  } else {
    writer.Value(value, 0);
    // Value begins scalars and empty containers with the blank that follows "key:"; at the top
    // level there is no key, so it is dropped.
    writer.out.erase(0, 1);
  }
  // A member of a local is not moved implicitly on return; without std::move the text would be
  // copied.
  return std::move(writer.out);
}

}  // namespace zorvan::demo

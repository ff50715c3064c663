/*
 * Turns a YAML stream into one JSON value per non-empty document. ParseYamlStream first checks the
 * separator lines, then has libyaml load one document at a time and gives each to a new Converter,
 * which walks the node tree recursively. Scalars without a type of their own go through
 * ResolvePlainScalar, which tries null, boolean, integer and float before settling on text. The
 * first error ends the whole stream, and documents converted before it are not returned.
 */
#include "kube/yaml_stream.h"

#include <yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace zorvan::kube {
namespace {

using nlohmann::json;

// Aliases may point back into their own anchor or multiply a small text into
// an enormous one; both are cut off.
constexpr int kMaxDepth = 256;
// Counted per document, and an aliased node counts again at each use. Nine lists that each name
// the one before ten times stay shallow but expand to about a billion nodes, which only this limit
// stops.
constexpr size_t kMaxNodes = 1'000'000;

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

// Leaves out untouched and returns false when the text is no integer, so the caller can go on to
// ParseFloat.
bool ParseInteger(std::string text, json& out) {
  // Underscores may group digits: "1_000" is 1000.
  std::erase(text, '_');
  if (text.empty()) return false;
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return false;
  int base = 10;
  std::string digits = text.substr(start);
  // The size test leaves a bare "0x" out; it falls to the octal branch, fails the digit check and
  // ends up as text.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  } else if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'o') {
    base = 8;
    digits = digits.substr(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    // A leading zero means octal, so "0755" is 7*64 + 5*8 + 5 = 493, the same as "0o755". A single
    // "0" stays decimal.
    base = 8;
  }
  // strtoll would also accept blanks or a second sign, as in "+-5"; this check refuses them first.
  for (char c : digits) {
    const bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                               : (c >= '0' && c < static_cast<char>('0' + base));
    if (!ok) return false;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(digits.c_str(), &end, base);
  // strtoll reports overflow only through errno, which is why it is cleared above. A number too
  // large for long long is refused here and then read as a double by ParseFloat.
  if (errno == ERANGE || end == digits.c_str() || *end != '\0') return false;
  out = text[0] == '-' ? -value : value;
  return true;
}

// The text is checked by hand before strtod sees it, because strtod also takes words such as "inf"
// and "nan", hexadecimal and leading blanks.
bool ParseFloat(std::string_view text, json& out) {
  if (IsOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) {
    out = std::numeric_limits<double>::infinity();
    return true;
  }
  if (IsOneOf(text, {"-.inf", "-.Inf", "-.INF"})) {
    out = -std::numeric_limits<double>::infinity();
    return true;
  }
  // [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
  size_t i = 0;
  // Moves i past a run of digits and returns how many there were, so that zero can mean a missing
  // part: "." and "1e" are refused, "1." and ".5" are not.
  auto digits = [&] {
    const size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - from;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Something left over means text: for "1.2.3" the scan stops at the second dot.
  if (i != text.size()) return false;
  // Copied because strtod needs a terminating zero, which a string_view does not promise.
  out = std::strtod(std::string(text).c_str(), nullptr);
  return true;
}

// Serves a single document, as its node count is not reset.
class Converter {
 public:
  explicit Converter(yaml_document_t* document) : document_(document) {}

  Result<json> Convert(yaml_node_t* node, int depth) {
    if (depth > kMaxDepth || ++nodes_ > kMaxNodes) {
      return Error("document nests or expands too deeply");
    }
    switch (node->type) {
      case YAML_SCALAR_NODE: return ConvertScalar(node);
      case YAML_SEQUENCE_NODE: {
        json list = json::array();
        for (yaml_node_item_t* item = node->data.sequence.items.start; item < node->data.sequence.items.top;
             ++item) {
          // Items are indexes into the document's node table. An alias holds the index of its
          // anchor's node, so that node is converted afresh wherever it is used.
          Result<json> value = Convert(yaml_document_get_node(document_, *item), depth + 1);
          if (!value) return value;
          list.push_back(std::move(*value));
        }
        return list;
      }
      case YAML_MAPPING_NODE: {
        json object = json::object();
        for (yaml_node_pair_t* pair = node->data.mapping.pairs.start; pair < node->data.mapping.pairs.top;
             ++pair) {
          yaml_node_t* key = yaml_document_get_node(document_, pair->key);
          if (key->type != YAML_SCALAR_NODE) {
            // libyaml counts lines from zero, hence the + 1.
            return Error("line " + std::to_string(key->start_mark.line + 1) +
                         ": mapping key is not a scalar");
          }
          // Keys are taken as written and not resolved, so a key 1 or true becomes the member "1"
          // or "true", as JSON needs.
          std::string name(reinterpret_cast<const char*>(key->data.scalar.value), key->data.scalar.length);
          // A repeated key keeps its last value, as the client's YAML to
          // JSON conversion does.
          Result<json> value = Convert(yaml_document_get_node(document_, pair->value), depth + 1);
          if (!value) return value;
          object[name] = std::move(*value);
        }
        return object;
      }
      default: return json(nullptr);
    }
  }

 private:
  static Result<json> ConvertScalar(yaml_node_t* node) {
    const std::string_view text(reinterpret_cast<const char*>(node->data.scalar.value),
                                node->data.scalar.length);
    const std::string_view tag = node->tag ? reinterpret_cast<const char*>(node->tag) : "";
    const bool plain = node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
    // libyaml's loader fills in the string tag for an untagged scalar, so in plain style that tag
    // does not yet mean text: a plain 3 becomes a number here, while a quoted "3" goes on to the
    // last line and stays a string.
    if (plain && (tag.empty() || tag == YAML_DEFAULT_SCALAR_TAG)) return ResolvePlainScalar(text);
    if (tag == YAML_NULL_TAG) return json(nullptr);
    if (tag == YAML_BOOL_TAG || tag == YAML_INT_TAG || tag == YAML_FLOAT_TAG) {
      json value = ResolvePlainScalar(text);
      // An explicit tag applies to quoted text too: !!int "3" gives 3, and !!int abc is an error.
      // !!float also accepts an integer.
      const bool fits = (tag == YAML_BOOL_TAG && value.is_boolean()) ||
                        (tag == YAML_INT_TAG && value.is_number_integer()) ||
                        (tag == YAML_FLOAT_TAG && value.is_number());
      if (!fits) {
        return Error("line " + std::to_string(node->start_mark.line + 1) + ": cannot decode " +
                     std::string(tag) + " `" + std::string(text) + "`");
      }
      return value;
    }
    return json(std::string(text));
  }

  yaml_document_t* document_;
  size_t nodes_ = 0;
};

struct ParserDeleter {
  void operator()(yaml_parser_t* parser) const {
    // Frees what the parser holds but not the struct itself, which came from new.
    yaml_parser_delete(parser);
    delete parser;
  }
};

// The client splits the stream at lines beginning with "---" before it
// parses anything, and only lets blanks or a comment follow the marker.
Status CheckSeparators(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.starts_with("---")) {
      std::string_view rest = line.substr(3);
      // Trimming includes \r, so files with Windows line ends pass. "--- # note" leaves "# note"
      // and is accepted; "--- a: 1" leaves "a: 1" and "----" leaves "-", and both are refused.
      const size_t first = rest.find_first_not_of(" \t\r\f\v");
      rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
      const size_t last = rest.find_last_not_of(" \t\r\f\v");
      rest = rest.substr(0, last == std::string_view::npos ? 0 : last + 1);
      if (!rest.empty() && rest.front() != '#') {
        return Error("invalid Yaml document separator: " + std::string(rest));
      }
    }
    start = end + 1;
  }
  return Ok();
}

}  // namespace

json ResolvePlainScalar(std::string_view text) {
  if (IsOneOf(text, {"", "~", "null", "Null", "NULL"})) return nullptr;
  if (IsOneOf(text, {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON", "y", "Y"})) return true;
  if (IsOneOf(text, {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF", "n", "N"})) {
    return false;
  }
  json number;
  // Integers go first because ParseFloat accepts them as well and would turn 3 into 3.0.
  if (ParseInteger(std::string(text), number)) return number;
  if (ParseFloat(text, number)) return number;
  return std::string(text);
}

Result<std::vector<json>> ParseYamlStream(std::string_view text) {
  if (Status separators = CheckSeparators(text); !separators) return separators.error();
  std::unique_ptr<yaml_parser_t, ParserDeleter> parser(new yaml_parser_t);
  if (!yaml_parser_initialize(parser.get())) return Error("yaml: unable to start the parser");
  parser->encoding = YAML_UTF8_ENCODING;
  // libyaml keeps a pointer to the text instead of a copy, so text must stay alive while the
  // parser is in use.
  yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());

  std::vector<json> documents;
  while (true) {
    yaml_document_t document;
    // On failure libyaml has already freed the document, so there is nothing to delete before
    // returning.
    if (!yaml_parser_load(parser.get(), &document)) {
      std::string problem = parser->problem ? parser->problem : "unknown problem";
      if (parser->context) problem = std::string(parser->context).append(" ").append(problem);
      return Error("error converting YAML to JSON: yaml: line " +
                   std::to_string(parser->problem_mark.line + 1) + ": " + problem);
    }
    yaml_node_t* root = yaml_document_get_root_node(&document);
    // No root means the end of the stream. An empty document between two separators does have one,
    // an empty scalar, and is dropped further down as null.
    if (root == nullptr) {
      yaml_document_delete(&document);
      break;
    }
    Result<json> value = Converter(&document).Convert(root, 0);
    // The JSON value owns copies of all its text, so the document can go now, ahead of the error
    // return below.
    yaml_document_delete(&document);
    if (!value) return Error("error converting YAML to JSON: yaml: " + value.error().message());
    if (!value->is_null()) documents.push_back(std::move(*value));
  }
  return documents;
}

}  // namespace zorvan::kube

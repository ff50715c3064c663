/*
 * Fills a caller's strings, lists and integers from a JSON object and words its failures like Go's
 * encoding/json. DecodeJSONRecord checks the syntax first, then lets nlohmann parse the text, a
 * second time with bad text replaced if the first parse fails. RecordDecoder then walks the
 * members and writes through the pointers in the JSONField entries. Writes are not undone: after a
 * value of the wrong kind, the fields that did match hold their new values although the result is
 * an error.
 */
#include "cloud/json_record.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "cloud/json_syntax.h"
#include "gotext/utf8.h"

namespace zorvan::cloud {
namespace {

using Json = nlohmann::ordered_json;

// Signed, unsigned and floating-point numbers are separate types in nlohmann and all end in the
// default case.
std::string_view KindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string: return "string";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    case Json::value_t::null: return "null";
    default: return "number";
  }
}

// Folds only A to Z; other bytes must be equal.
bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The exact pass runs over all fields before case is ignored. With fields "Name" and "name", the
// key "name" therefore finds the second, not the first.
const JSONField* FindField(std::span<const JSONField> fields, std::string_view key) {
  for (const JSONField& field : fields) {
    if (field.key == key) return &field;
  }
  for (const JSONField& field : fields) {
    if (EqualFoldASCII(field.key, key)) return &field;
  }
  return nullptr;
}

// Meant for one document, since firstError_ is never cleared. It keeps views of the record type,
// whose text must outlive it.
class RecordDecoder {
 public:
  explicit RecordDecoder(std::string_view recordType) : recordType_(recordType) {
    // Reasons about a field use the part after the last dot: "tmpl.sample" gives "sample". Without
    // a dot the whole name is used.
    const size_t dot = recordType.rfind('.');
    structName_ = dot == std::string_view::npos ? recordType : recordType.substr(dot + 1);
  }

  Status Decode(const Json& document, std::span<const JSONField> fields) {
    if (document.is_null()) return Ok();
    if (!document.is_object()) {
      return Error("json: cannot unmarshal " + std::string(KindName(document)) + " into Go value of type " +
                   std::string(recordType_));
    }
    // ordered_json keeps the order of the document, so when two keys differ only in case, the
    // later one is stored last and wins.
    for (const auto& [key, value] : document.items()) {
      const JSONField* field = FindField(fields, key);
      if (field == nullptr || value.is_null()) continue;
      // The integer is what remains when text and list are null, and StoreInteger writes to it
      // unchecked. A field with no target must not be passed.
      if (field->text != nullptr) {
        StoreText(*field, value, *field->text, "string");
      } else if (field->list != nullptr) {
        StoreList(*field, value);
      } else {
        StoreInteger(*field, value);
      }
    }
    if (firstError_) return *firstError_;
    return Ok();
  }

 private:
  // Like Go, a value of the wrong kind is reported but decoding goes on; the
  // first such reason is the result.
  void TypeMismatch(const JSONField& field, const Json& value, std::string_view goType,
                    std::string_view literal = {}) {
    if (firstError_) return;
    // Names the key of the field, not the one in the document: a number under "NAME" is reported
    // as "sample.name".
    firstError_ = Error("json: cannot unmarshal " + std::string(KindName(value)) + std::string(literal) +
                        " into Go struct field " + std::string(structName_) + "." + std::string(field.key) +
                        " of type " + std::string(goType));
  }

  void StoreText(const JSONField& field, const Json& value, std::string& target, std::string_view goType) {
    // Decode has already skipped null members, so this matters for list elements, which keep the
    // empty string they were given.
    if (value.is_null()) return;
    if (!value.is_string()) return TypeMismatch(field, value, goType);
    target = value.get_ref<const std::string&>();
  }

  void StoreList(const JSONField& field, const Json& value) {
    if (!value.is_array()) return TypeMismatch(field, value, "[]string");
    std::vector<std::string>& list = *field.list;
    // Drops what the list held and gives every element a place, so ["x",null,"y"] becomes "x", ""
    // and "y". An element of the wrong kind also leaves an empty string, and the rest are still
    // read.
    list.assign(value.size(), std::string());
    for (size_t i = 0; i < value.size(); ++i) StoreText(field, value[i], list[i], "string");
  }

  void StoreInteger(const JSONField& field, const Json& value) {
    if (value.is_number_integer()) {
      // nlohmann keeps non-negative integers as unsigned, so 9223372036854775808 would turn
      // negative in an int64_t. It is refused, while 9223372036854775807 is stored.
      if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t{INT64_MAX}) {
        return TypeMismatch(field, value, "int64", " " + value.dump());
      }
      *field.integer = value.get<int64_t>();
      return;
    }
    // Numbers with a fraction or exponent arrive here, even 3600.0, as do integers too large for
    // 64 bits.
    if (value.is_number()) return TypeMismatch(field, value, "int64", " " + value.dump());
    TypeMismatch(field, value, "int64");
  }

  std::string_view recordType_;
  std::string_view structName_;
  std::optional<Error> firstError_;
};

// Returns 0 for bytes that are not UTF-8, which the caller must not use as a step, or its loop
// would stand still.
size_t ValidUTF8Length(std::string_view text, size_t i) {
  const gotext::DecodedRune d = gotext::DecodeRune(text.substr(i));
  return d.invalid() ? 0 : d.size;
}

// The value of the \u escape at text[i] (which starts with a backslash), or
// -1 when there is none.
long EscapedUnit(std::string_view text, size_t i) {
  // An index past the end is allowed here, as the caller asks for a second escape right after the
  // first without checking the length.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  return std::strtol(std::string(text.substr(i + 2, 4)).c_str(), nullptr, 16);
}

// Go's reader takes bytes that are not UTF-8 and unpaired surrogate escapes
// inside strings, reading each as U+FFFD; nlohmann's refuses them. The text
// has passed the syntax check, so such bytes can only be inside strings.
std::string ReplaceInvalidText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\\') {
      const long unit = EscapedUnit(text, i);
      if (unit < 0) {
        out.append(text.substr(i, 2));
        i += 2;
        continue;
      }
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low = EscapedUnit(text, i + 6);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          out.append(text.substr(i, 12));
          i += 12;
          continue;
        }
      }
      // Only this escape is consumed, so one that follows a lone surrogate is judged by itself.
      out.append(unit >= 0xD800 && unit <= 0xDFFF ? "\\ufffd" : text.substr(i, 6));
      i += 6;
      continue;
    }
    const size_t length = ValidUTF8Length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, which gives each bad byte its own replacement character.
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

Status DecodeJSONRecord(std::string_view json, std::string_view recordType,
                        std::span<const JSONField> fields) {
  // Has to come first: it supplies the reasons for bad syntax, and ReplaceInvalidText relies on
  // complete escapes with four hexadecimal digits.
  if (Status syntax = CheckJSONSyntax(json); !syntax) return syntax;
  Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) document = Json::parse(ReplaceInvalidText(json), nullptr, false);
  if (document.is_discarded()) return Error("invalid JSON text");
  return RecordDecoder(recordType).Decode(document, fields);
}

}  // namespace zorvan::cloud

/*
 * Walks a JSON value and its schema side by side and collects what does not fit.
 * SchemaChecker::Check gives each object a fresh Checker, whose CheckRoot starts the walk; Check
 * tests null and type, CheckValue tests the limits on the value itself, and members and array
 * items go through Check again. Findings gather in the Checker in the order of the walk, so a
 * mistake in one field leaves its siblings still checked, and are moved out at the end. The
 * compiled patterns belong to the SchemaChecker and are shared by its calls.
 */
#include "kube/schema_check.h"

#include <optional>
#include <regex>
#include <unordered_map>

#include "kube/json_fields.h"

namespace zorvan::kube {
using nlohmann::json;

namespace {

std::string TypeName(const json& value) {
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  // Has to precede the is_number test, which is true for integers as well.
  if (value.is_number_integer()) return "integer";
  if (value.is_number()) return "number";
  if (value.is_array()) return "array";
  if (value.is_object()) return "object";
  return "null";
}

// "number" accepts integers too, so 3 fits both "number" and "integer", while 3.5 fits "number"
// alone. A type name that TypeName does not produce fits no value.
bool HasType(const json& value, const std::string& type) {
  if (type == "number") return value.is_number();
  if (type == "integer") return value.is_number_integer();
  return TypeName(value) == type;
}

std::string Shown(const json& value) {
  return value.is_string() ? "\"" + value.get<std::string>() + "\"" : value.dump();
}

bool IsOn(const json& schema, std::string_view key) {
  const json* flag = Member(schema, key);
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

// The longest text handed to std::regex_search; CheckValue reports a longer one instead of
// matching it.
constexpr size_t kLongestMatched = 4096;

// The members that the server checks itself rather than the schema.
bool IsServerChecked(std::string_view name) {
  return name == "apiVersion" || name == "kind" || name == "metadata";
}

}  // namespace

// Each pattern compiled once; nothing when it does not compile.
struct SchemaChecker::Patterns {
  std::unordered_map<std::string, std::optional<std::regex>> compiled;

  // A pattern that fails to compile is stored as an empty optional, so it is not tried again for
  // later values. The returned reference survives later insertions, because unordered_map does not
  // move its elements when it grows.
  const std::optional<std::regex>& Of(const std::string& pattern) {
    auto found = compiled.find(pattern);
    if (found != compiled.end()) return found->second;
    std::optional<std::regex> regex;
    try {
      regex.emplace(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      regex.reset();
    }
    return compiled.emplace(pattern, std::move(regex)).first->second;
  }
};

namespace {

// Holds the findings of one object. It borrows the patterns, which must outlive it.
class Checker {
 public:
  explicit Checker(SchemaChecker::Patterns& patterns) : patterns_(patterns) {}

  SchemaFindings findings;

  // The root object, without the members that the server checks itself.
  void CheckRoot(const json& schema, const json& value) {
    // Check reports a value of the wrong type or accepts anything under a schema that is not an
    // object. The normal case below goes straight to CheckObject, because Check would pass root as
    // false.
    if (!value.is_object() || !schema.is_object()) {
      Check(schema, value, "");
      return;
    }
    const std::string type = TextAt(schema, "type");
    if (!type.empty() && type != "object") {
      Check(schema, value, "");
      return;
    }
    CheckObject(schema, value, "", true);
  }

  // Each recursive call goes one level down in both schema and value, so the walk is no deeper
  // than the shallower of the two.
  void Check(const json& schema, const json& value, const std::string& path) {
    if (!schema.is_object()) return;
    if (value.is_null()) {
      // Null passes when the schema is nullable or names no type at all.
      if (!IsOn(schema, "nullable") && Member(schema, "type") != nullptr) {
        Invalid(path, "Invalid value: \"null\": " + path + " in body must be of type " +
                          TextAt(schema, "type") + ": \"null\"");
      }
      return;
    }
    // Read before "type", because such a field may hold either of two types and a single type name
    // could not say so.
    if (IsOn(schema, "x-kubernetes-int-or-string")) {
      if (!value.is_string() && !value.is_number_integer()) {
        Invalid(path, "Invalid value: \"" + TypeName(value) + "\": " + path +
                          " in body must be of type integer-or-string: \"" + TypeName(value) + "\"");
      }
      return;
    }
    const std::string type = TextAt(schema, "type");
    // A value of the wrong type gets this one finding. Its limits and children are skipped, as
    // they would only repeat the same mistake.
    if (!type.empty() && !HasType(value, type)) {
      Invalid(path, "Invalid value: \"" + TypeName(value) + "\": " + path + " in body must be of type " +
                        type + ": \"" + TypeName(value) + "\"");
      return;
    }
    CheckValue(schema, value, path);
    if (value.is_object()) CheckObject(schema, value, path, false);
    if (value.is_array()) {
      const json* items = Member(schema, "items");
      // Without "items" the elements are left unchecked. With it, the third element of spec.hosts
      // gets the path "spec.hosts[2]".
      for (size_t i = 0; items != nullptr && i < value.size(); ++i) {
        Check(*items, value[i], path + "[" + std::to_string(i) + "]");
      }
    }
  }

 private:
  void Invalid(const std::string& path, std::string what) {
    findings.invalid.push_back({path, std::move(what)});
  }

  // Whether text matches pattern; a pattern that does not compile or
  // cannot be run on the text is said so.
  bool Matches(const std::string& pattern, const std::string& text, const std::string& path) {
    // Both failures below return true after adding their own finding, so that CheckValue does not
    // also report the text as not matching.
    const std::optional<std::regex>& regex = patterns_.Of(pattern);
    if (!regex) {
      Invalid(path, "Internal error: the schema's pattern '" + pattern + "' is not a regular expression");
      return true;
    }
    try {
      // Searches for the pattern anywhere in the text, so "b" matches "abc"; a schema that means
      // the whole text has to anchor with ^ and $.
      return std::regex_search(text, *regex);
    } catch (const std::regex_error&) {
      Invalid(path, "Internal error: the schema's pattern '" + pattern + "' cannot be matched");
      return true;
    }
  }

  void CheckValue(const json& schema, const json& value, const std::string& path) {
    if (const json* options = Member(schema, "enum"); options != nullptr && options->is_array()) {
      bool found = false;
      std::string supported;
      // Runs through all options even after a hit, since the message lists every one of them.
      // Numbers compare by value, so 1 equals 1.0.
      for (const json& option : *options) {
        found = found || option == value;
        supported += (supported.empty() ? "" : ", ") + Shown(option);
      }
      if (!found) Invalid(path, "Unsupported value: " + Shown(value) + ": supported values: " + supported);
    }
    if (value.is_string()) {
      const std::string& text = value.get_ref<const std::string&>();
      const json* most = Member(schema, "maxLength");
      // Worked out before the pattern because it decides whether matching is tried at all. With a
      // maxLength of 63, a text of 5000 gets just "Too long"; without maxLength it gets the
      // internal error about 4096. When this is true, most is known to be non-null, which the last
      // message relies on.
      const bool too_long = most != nullptr && most->is_number_integer() && text.size() > most->get<size_t>();
      const std::string pattern = TextAt(schema, "pattern");
      // The regular expression library recurses once per character or so:
      // a long text would exhaust the stack. A text already too long for
      // the schema says enough.
      if (!pattern.empty() && !too_long && text.size() > kLongestMatched) {
        Invalid(path, "Internal error: longer than " + std::to_string(kLongestMatched) +
                          " characters, not matched against the schema's pattern '" + pattern + "'");
      } else if (!pattern.empty() && !too_long && !Matches(pattern, text, path)) {
        Invalid(path,
                "Invalid value: " + Shown(value) + ": " + path + " in body should match '" + pattern + "'");
      }
      if (const json* least = Member(schema, "minLength");
          least != nullptr && least->is_number_integer() && text.size() < least->get<size_t>()) {
        Invalid(path, "Invalid value: " + Shown(value) + ": " + path + " in body should be at least " +
                          least->dump() + " chars long");
      }
      if (too_long) Invalid(path, "Too long: may not be longer than " + most->dump());
    }
    if (value.is_number()) {
      const double number = value.get<double>();
      // The bounds are inclusive: 5 passes a minimum of 5.
      if (const json* least = Member(schema, "minimum");
          least != nullptr && least->is_number() && number < least->get<double>()) {
        Invalid(path, "Invalid value: " + value.dump() + ": " + path +
                          " in body should be greater than or equal to " + least->dump());
      }
      if (const json* most = Member(schema, "maximum");
          most != nullptr && most->is_number() && number > most->get<double>()) {
        Invalid(path, "Invalid value: " + value.dump() + ": " + path +
                          " in body should be less than or equal to " + most->dump());
      }
    }
    if (value.is_array()) {
      if (const json* least = Member(schema, "minItems");
          least != nullptr && least->is_number_integer() && value.size() < least->get<size_t>()) {
        Invalid(path, "Invalid value: " + std::to_string(value.size()) + ": " + path +
                          " in body should have at least " + least->dump() + " items");
      }
    }
  }

  void CheckObject(const json& schema, const json& value, const std::string& path, bool root) {
    // An empty path adds no dot, so root members are named "spec" rather than ".spec".
    const std::string prefix = path.empty() ? "" : path + ".";
    if (const json* required = Member(schema, "required"); required != nullptr && required->is_array()) {
      for (const json& name : *required) {
        if (name.is_string() && (!value.contains(name.get<std::string>()) ||
                                 (root && IsServerChecked(name.get<std::string>())))) {
          Invalid(prefix + name.get<std::string>(), "Required value");
        }
      }
    }
    const json& properties = ObjectAt(schema, "properties");
    const json* additional = Member(schema, "additionalProperties");
    const bool preserves = IsOn(schema, "x-kubernetes-preserve-unknown-fields");
    for (const auto& [name, field] : value.items()) {
      // Without this, a root schema that does not declare these members would have them reported
      // as unknown. Deeper down, a field called "kind" is treated like any other.
      if (root && IsServerChecked(name)) continue;
      // A declared property wins over additionalProperties, and it is checked even when unknown
      // fields are preserved. An undeclared one is checked against an additionalProperties schema
      // if there is one, and is otherwise unknown unless the schema preserves it or sets
      // additionalProperties to true.
      if (const json* declared = Member(properties, name); declared != nullptr) {
        Check(*declared, field, prefix + name);
      } else if (additional != nullptr && additional->is_object()) {
        Check(*additional, field, prefix + name);
      } else if (!preserves &&
                 !(additional != nullptr && additional->is_boolean() && additional->get<bool>())) {
        findings.unknown.push_back(prefix + name);
      }
    }
  }

  SchemaChecker::Patterns& patterns_;
};

}  // namespace

SchemaChecker::SchemaChecker() : patterns_(std::make_unique<Patterns>()) {}
// Defined here, where Patterns is complete; unique_ptr could not delete it from the header.
SchemaChecker::~SchemaChecker() = default;

// May add to the shared pattern cache without a lock, so calls on one SchemaChecker must not
// overlap.
SchemaFindings SchemaChecker::Check(const json& schema, const json& object) {
  Checker checker(*patterns_);
  checker.CheckRoot(schema, object);
  // A member is not moved on return by itself; without std::move the findings would be copied.
  return std::move(checker.findings);
}

// Compiles the patterns anew on each call, so for many objects one kept SchemaChecker is cheaper.
SchemaFindings CheckAgainstSchema(const json& schema, const json& object) {
  SchemaChecker checker;
  return checker.Check(schema, object);
}

}  // namespace zorvan::kube

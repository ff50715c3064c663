/*
 * Turns flag text into typed values and copies them to the fields that flags are bound to. Set
 * picks a parser by the flag's type, stores the result in the variant and then calls WriteThrough,
 * which Bind calls as well, so a bound field follows the flag from the moment of binding. Parser
 * failures come back as error texts in Go's wording.
 */
#include "cmd/flag.h"

#include <type_traits>

#include "gotext/parse_duration.h"
#include "gotext/parse_number.h"

namespace zorvan::cmd {

Result<bool> ParseBool(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == no) return false;
  }
  return Error(gotext::NumErrorMessage("ParseBool", text, gotext::NumError::kSyntax));
}

Result<int8_t> ParseInt8(std::string_view text) {
  // Base 0 takes the base from the prefix and 8 is the width in bits: "0x7f" gives 127, while
  // "128" fails as out of range. The cast below therefore loses nothing.
  const gotext::Parsed<int64_t> parsed = gotext::ParseInt(text, 0, 8);
  if (!parsed.ok()) return Error(gotext::NumErrorMessage("ParseInt", text, parsed.error));
  return static_cast<int8_t>(parsed.value);
}

Result<std::chrono::nanoseconds> ParseDuration(std::string_view text) {
  const gotext::ParsedDuration parsed = gotext::ParseDuration(text);
  if (!parsed.ok()) return Error(parsed.error);
  return std::chrono::nanoseconds(parsed.nanoseconds);
}

// Setting the default here gives value the alternative that belongs to type. No field is bound
// yet, so nothing is written outside the flag.
Flag::Flag(std::string name, char shorthand, FlagType type, std::string defaultValue, std::string usage,
           bool hidden)
    : name(std::move(name)),
      shorthand(shorthand),
      type(type),
      defaultValue(std::move(defaultValue)),
      usage(std::move(usage)),
      hidden(hidden) {
  // Declared defaults are always valid values.
  (void)Set(this->defaultValue);
}

// Each parser's result is checked before value is assigned, so refused text leaves both the flag
// and its bound field as they were.
Status Flag::Set(std::string_view text) {
  switch (type) {
    case FlagType::kBool: {
      auto parsed = ParseBool(text);
      if (!parsed) return parsed.error();
      value = *parsed;
      break;
    }
    case FlagType::kInt8: {
      auto parsed = ParseInt8(text);
      if (!parsed) return parsed.error();
      value = *parsed;
      break;
    }
    case FlagType::kDuration: {
      auto parsed = ParseDuration(text);
      if (!parsed) return parsed.error();
      value = *parsed;
      break;
    }
    case FlagType::kString: value = std::string(text); break;
  }
  WriteThrough();
  return Ok();
}

Flag& Flag::Bind(bool* field) {
  field_ = field;
  WriteThrough();
  return *this;
}

Flag& Flag::Bind(std::string* field) {
  field_ = field;
  WriteThrough();
  return *this;
}

Flag& Flag::Bind(int8_t* field) {
  field_ = field;
  WriteThrough();
  return *this;
}

Flag& Flag::Bind(std::chrono::nanoseconds* field) {
  field_ = field;
  WriteThrough();
  return *this;
}

// An unbound flag holds monostate, which is no pointer, and is skipped. If the field's type
// differs from the one value holds, get_if gives null and the field stays unchanged.
void Flag::WriteThrough() const {
  std::visit(
      [this](auto field) {
        if constexpr (std::is_pointer_v<decltype(field)>) {
          const auto* typed = std::get_if<std::remove_pointer_t<decltype(field)>>(&value);
          if (typed != nullptr) *field = *typed;
        }
      },
      field_);
}

std::string_view Flag::TypeName() const {
  switch (type) {
    case FlagType::kBool: return "bool";
    case FlagType::kString: return "string";
    case FlagType::kInt8: return "int8";
    case FlagType::kDuration: return "duration";
  }
  return "";
}

// Compares the text, not the parsed value: a duration declared as "0" instead of "0s" counts as
// non-zero, and help would show it.
bool Flag::DefaultIsZero() const {
  switch (type) {
    case FlagType::kBool: return defaultValue == "false";
    case FlagType::kString: return defaultValue.empty();
    case FlagType::kInt8: return defaultValue == "0";
    case FlagType::kDuration: return defaultValue == "0s";
  }
  return true;
}

}  // namespace zorvan::cmd

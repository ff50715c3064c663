#include "cmd/flag.h"

#include "text/quote.h"

namespace zorvan::cmd {
namespace {

Error NumberError(std::string_view function, std::string_view text, std::string_view reason) {
  return Error("strconv." + std::string(function) + ": parsing " + text::Quote(text) + ": " +
               std::string(reason));
}

char Lower(char c) {
  return static_cast<char>(c | 0x20);
}

// Underscores may only separate digits (a base prefix counts as a digit).
bool UnderscoresOk(std::string_view s) {
  char saw = '^';
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

enum class ParseOutcome { kOk, kSyntax, kRange };

// Unsigned magnitude in base 0 notation, at most max.
ParseOutcome ParseMagnitude(std::string_view s, uint64_t max, uint64_t& n) {
  if (s.empty()) return ParseOutcome::kSyntax;
  const std::string_view whole = s;
  unsigned base = 10;
  if (s[0] == '0') {
    if (s.size() >= 3 && Lower(s[1]) == 'b') {
      base = 2, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'o') {
      base = 8, s.remove_prefix(2);
    } else if (s.size() >= 3 && Lower(s[1]) == 'x') {
      base = 16, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
  }
  bool underscores = false;
  n = 0;
  for (const char c : s) {
    unsigned digit;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      digit = static_cast<unsigned>(Lower(c) - 'a' + 10);
    } else {
      return ParseOutcome::kSyntax;
    }
    if (digit >= base) return ParseOutcome::kSyntax;
    n = n * base + digit;
    if (n > max) return ParseOutcome::kRange;
  }
  if (underscores && !UnderscoresOk(whole)) return ParseOutcome::kSyntax;
  return ParseOutcome::kOk;
}

}  // namespace

Result<bool> ParseBool(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "true", "TRUE", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "false", "FALSE", "False"}) {
    if (text == no) return false;
  }
  return NumberError("ParseBool", text, "invalid syntax");
}

Result<int8_t> ParseInt8(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  switch (ParseMagnitude(digits, 255, magnitude)) {
    case ParseOutcome::kSyntax: return NumberError("ParseInt", text, "invalid syntax");
    case ParseOutcome::kRange: return NumberError("ParseInt", text, "value out of range");
    case ParseOutcome::kOk: break;
  }
  if ((!negative && magnitude > 127) || (negative && magnitude > 128)) {
    return NumberError("ParseInt", text, "value out of range");
  }
  return static_cast<int8_t>(negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude));
}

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

Status Flag::Set(std::string_view text) {
  switch (type) {
    case FlagType::kBool: {
      auto parsed = ParseBool(text);
      if (!parsed) return parsed.error();
      value = *parsed;
      return Ok();
    }
    case FlagType::kInt8: {
      auto parsed = ParseInt8(text);
      if (!parsed) return parsed.error();
      value = *parsed;
      return Ok();
    }
    case FlagType::kString: value = std::string(text); return Ok();
  }
  return Ok();
}

std::string_view Flag::TypeName() const {
  switch (type) {
    case FlagType::kBool: return "bool";
    case FlagType::kString: return "string";
    case FlagType::kInt8: return "int8";
  }
  return "";
}

bool Flag::DefaultIsZero() const {
  switch (type) {
    case FlagType::kBool: return defaultValue == "false";
    case FlagType::kString: return defaultValue.empty();
    case FlagType::kInt8: return defaultValue == "0";
  }
  return true;
}

}  // namespace zorvan::cmd

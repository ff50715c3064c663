#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "result/result.h"

namespace zorvan::cmd {

enum class FlagType { kBool, kString, kInt8, kDuration };

// One declared flag and, after parsing, its value, which is also written to
// the field the flag is bound to. Values are parsed from
// text the way the flags' users know from kubectl-style tools: booleans in
// the usual spellings, integers in decimal, 0x, 0o, 0b or leading-zero octal,
// durations as Go writes them ("90s", "1h30m").
struct Flag {
  Flag(std::string name, char shorthand, FlagType type, std::string defaultValue, std::string usage,
       bool hidden = false);

  std::string name;
  char shorthand;  // '\0' when there is none
  FlagType type;
  std::string defaultValue;  // as text, as help shows it
  std::string usage;
  bool hidden;
  std::variant<bool, std::string, int8_t, std::chrono::nanoseconds> value;

  // Binds the flag to the field its value goes to; the field takes the
  // default at once. The field must be of the flag's type and outlive it.
  Flag& Bind(bool* field);
  Flag& Bind(std::string* field);
  Flag& Bind(int8_t* field);
  Flag& Bind(std::chrono::nanoseconds* field);

  // Parses and stores the value; on failure the parser's message for it.
  Status Set(std::string_view text);
  // What a boolean flag given without "=value" means.
  bool TakesNoValue() const { return type == FlagType::kBool; }
  std::string_view TypeName() const;
  bool DefaultIsZero() const;

 private:
  void WriteThrough() const;

  std::variant<std::monostate, bool*, std::string*, int8_t*, std::chrono::nanoseconds*> field_;
};

// Go-compatible text to value conversions and their messages
// ("strconv.ParseBool: parsing \"x\": invalid syntax").
Result<bool> ParseBool(std::string_view text);
Result<int8_t> ParseInt8(std::string_view text);
Result<std::chrono::nanoseconds> ParseDuration(std::string_view text);

}  // namespace zorvan::cmd

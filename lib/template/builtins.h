#pragma once

// The built-in functions that need no access to the executor. Each throws
// BuiltinFailure with the message that follows "error calling NAME: ".

#include <span>
#include <string>

#include "value.h"

namespace text_template {

struct BuiltinFailure {
  std::string message;
};

Value BuiltinLen(const Value& item);
Value BuiltinIndex(const Value& item, std::span<const Value> indexes);
Value BuiltinSlice(const Value& item, std::span<const Value> indexes);
bool BuiltinEq(const Value& first, std::span<const Value> others);
bool BuiltinLt(const Value& a, const Value& b);
bool BuiltinLe(const Value& a, const Value& b);

// The text html, js and urlquery escape: a lone plain text as it is, else
// the arguments printed like print.
std::string EscaperInput(std::span<const Value> args);
std::string HtmlEscape(std::string_view s);
std::string JsEscape(std::string_view s);
std::string UrlQueryEscape(std::string_view s);

}  // namespace text_template

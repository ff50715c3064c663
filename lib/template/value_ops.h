#pragma once

// Operations on Values that follow Go's reflection rules.

#include <string>

#include "function.h"
#include "value.h"

namespace text_template {

// The value's type as Go prints it ("int", "*bool", "config.Component").
std::string TypeString(const Value& v);
// The type of a value of `kind` and `type` without pointer ("string", ...).
std::string BaseTypeString(Kind kind, const Type* type);

// Go's truth rules; ok is false for values that have no truth.
bool IsTrue(const Value& v, bool& ok);

// Whether two values have identical Go types (pointer-ness included).
bool SameType(const Value& a, const Value& b);
bool MatchesParam(const Value& v, const ParamType& p);

}  // namespace text_template

/*
 * Answers type and truth questions about Values. Printed names come from BaseTypeString, with a
 * leading * for optional values and parameters. Comparisons go by kind, descriptor address and
 * optionality, so two descriptors with the same name still differ.
 */
#include "value_ops.h"

namespace text_template {

std::string BaseTypeString(Kind kind, const Type* type) {
  // A descriptor beats the kind: a kString value typed as TLSModeType prints main.TLSMode, not
  // string.
  if (type != nullptr) return std::string(type->TypeName());
  switch (kind) {
    case Kind::kInvalid: return "<invalid>";
    case Kind::kNil: return "interface {}";
    case Kind::kBool: return "bool";
    case Kind::kInt: return "int";
    case Kind::kInt32: return "int32";
    case Kind::kInt64: return "int64";
    case Kind::kUint8: return "uint8";
    case Kind::kFloat64: return "float64";
    case Kind::kComplex128: return "complex128";
    case Kind::kString: return "string";
    case Kind::kFunc: return "func";
    default: return "?";
  }
}

std::string TypeString(const Value& v) {
  if (v.kind() == Kind::kFunc && v.function() != nullptr) {
    std::string s = "func(";
    const auto& params = v.function()->params();
    for (size_t i = 0; i < params.size(); ++i) {
      if (i > 0) s += ", ";
      // Only the last parameter gets the dots, so a string followed by a variadic int reads
      // func(string, ...int).
      if (v.function()->variadic() && i + 1 == params.size()) s += "...";
      s += params[i].Name();
    }
    return s + ")";
  }
  std::string base = BaseTypeString(v.kind(), v.type());
  return v.is_optional() ? "*" + base : base;
}

std::string ParamType::Name() const {
  if (is_any()) return "interface {}";
  std::string base = BaseTypeString(kind, type);
  return optional ? "*" + base : base;
}

bool IsTrue(const Value& v, bool& ok) {
  ok = true;
  // Must come before the switch: an optional is judged by presence alone, so a pointer to false or
  // 0 is true.
  if (v.is_optional()) return !v.is_absent();
  switch (v.kind()) {
    case Kind::kInvalid:
    case Kind::kNil: return false;
    case Kind::kBool: return v.as_bool();
    case Kind::kInt:
    case Kind::kInt32:
    case Kind::kInt64:
    case Kind::kUint8: return v.as_int() != 0;
    case Kind::kFloat64: return v.as_float() != 0;
    case Kind::kComplex128: return v.real() != 0 || v.imag() != 0;
    case Kind::kString: return !v.as_string().empty();
    case Kind::kRecord: return true;
    case Kind::kList: return v.object() != nullptr && v.list_type()->Size(v.object()) > 0;
    case Kind::kMap: return v.object() != nullptr && v.map_type()->Size(v.object()) > 0;
    case Kind::kFunc: return v.function() != nullptr;
  }
  // Reached only by a kind outside the enum, since the switch returns for each enumerator.
  ok = false;
  return false;
}

bool SameType(const Value& a, const Value& b) {
  return a.kind() == b.kind() && a.type() == b.type() && a.is_optional() == b.is_optional();
}

bool MatchesParam(const Value& v, const ParamType& p) {
  if (p.is_any()) return true;
  // No conversion is tried: a kInt64 value does not match a kInt parameter.
  return v.kind() == p.kind && v.type() == p.type && v.is_optional() == p.optional;
}

}  // namespace text_template

#pragma once

// Functions callable from templates.
//
// A function has typed parameters, checked and converted like Go's reflection
// call: untyped constants convert to the parameter type, a value of another
// type is "wrong type for value; expected X; got Y". It returns one value or
// fails with an Error (Go's (value, error) pair).
//
// The easy way to register one is MakeFunction with a C++ callable; the
// parameter types follow from the C++ signature:
//
//   std::string_view -> string        bool         -> bool
//   GoInt            -> int           int64_t      -> int64
//   int32_t          -> int32         double       -> float64
//   const bool*      -> *bool         const Value& -> interface{} (any value)
//
// and the result from the return type: std::string, bool, GoInt, int64_t,
// int32_t, double, Value, or Result<one of those> for functions that can fail
// (the error ends the execution as "error calling NAME: message"):
//
//   text_template::FuncMap funcs;
//   funcs.Add("toUpper", text_template::MakeFunction([](std::string_view s) { return Upper(s); }));
//   funcs.Add("loadFile", text_template::MakeFunction(
//       [](std::string_view name, const Value& path) -> Result<std::string> { ... }));
//
// Parameters the signature cannot express (a record of a given type, a map
// of a given type) use the Function constructor with explicit ParamTypes; the
// callable then receives the checked arguments as Values.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "error.h"
#include "value.h"

namespace text_template {

// Go's int: a distinct C++ type so that int and int64 parameters differ.
struct GoInt {
  int64_t value = 0;
};

struct ParamType {
  // kInvalid stands for Go's interface{}: any value is accepted as it is.
  Kind kind = Kind::kInvalid;
  // Named text type, or record/list/map descriptor; null for basic kinds.
  const Type* type = nullptr;
  // A Go pointer (*T): receives optional values; a plain value of type T is
  // passed as a present optional value.
  bool optional = false;

  static ParamType Any() { return {}; }
  static ParamType Of(Kind kind, const Type* type = nullptr, bool optional = false) {
    return ParamType{kind, type, optional};
  }
  bool is_any() const { return kind == Kind::kInvalid; }
  // The type as Go prints it ("string", "*bool", "interface {}").
  std::string Name() const;
};

class Function {
 public:
  using Callable = std::function<Result<Value>(std::span<const Value> args)>;

  // `variadic`: the last parameter type repeats (Go's ...T).
  Function(std::vector<ParamType> params, bool variadic, Callable call)
      : params_(std::move(params)), variadic_(variadic), call_(std::move(call)) {}

  const std::vector<ParamType>& params() const { return params_; }
  bool variadic() const { return variadic_; }
  Result<Value> Call(std::span<const Value> args) const { return call_(args); }

 private:
  std::vector<ParamType> params_;
  bool variadic_;
  Callable call_;
};

// Functions by name, installed before parsing.
class FuncMap {
 public:
  void Add(std::string name, Function function) {
    functions_.insert_or_assign(std::move(name), std::move(function));
  }
  const Function* Find(std::string_view name) const {
    auto it = functions_.find(std::string(name));
    return it == functions_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, Function> functions_;
};

namespace function_detail {

template <typename T>
struct Param;
template <>
struct Param<std::string_view> {
  static ParamType Type() { return ParamType::Of(Kind::kString); }
  static std::string_view Get(const Value& v) { return v.as_string(); }
};
template <>
struct Param<bool> {
  static ParamType Type() { return ParamType::Of(Kind::kBool); }
  static bool Get(const Value& v) { return v.as_bool(); }
};
template <>
struct Param<GoInt> {
  static ParamType Type() { return ParamType::Of(Kind::kInt); }
  static GoInt Get(const Value& v) { return GoInt{v.as_int()}; }
};
template <>
struct Param<int64_t> {
  static ParamType Type() { return ParamType::Of(Kind::kInt64); }
  static int64_t Get(const Value& v) { return v.as_int(); }
};
template <>
struct Param<int32_t> {
  static ParamType Type() { return ParamType::Of(Kind::kInt32); }
  static int32_t Get(const Value& v) { return static_cast<int32_t>(v.as_int()); }
};
template <>
struct Param<double> {
  static ParamType Type() { return ParamType::Of(Kind::kFloat64); }
  static double Get(const Value& v) { return v.as_float(); }
};
template <>
struct Param<const bool*> {
  static ParamType Type() { return ParamType::Of(Kind::kBool, nullptr, true); }
  // The bool lives in the value itself; the pointer is valid during the call.
  static const bool* Get(const Value& v) {
    return v.is_absent() || v.kind() == Kind::kNil ? nullptr : &v.as_bool_ref();
  }
};
template <>
struct Param<Value> {
  static ParamType Type() { return ParamType::Any(); }
  static const Value& Get(const Value& v) { return v; }
};

inline Value ToValue(Value v) {
  return v;
}
inline Value ToValue(std::string s) {
  return Value::OwnedString(std::move(s));
}
inline Value ToValue(bool b) {
  return Value::Bool(b);
}
inline Value ToValue(GoInt i) {
  return Value::Int(i.value);
}
inline Value ToValue(int64_t i) {
  return Value::Int64(i);
}
inline Value ToValue(int32_t i) {
  return Value::Int32(i);
}
inline Value ToValue(double f) {
  return Value::Float64(f);
}

template <typename R>
struct Return {
  static Result<Value> Wrap(R r) { return ToValue(std::move(r)); }
};
template <typename R>
struct Return<Result<R>> {
  static Result<Value> Wrap(Result<R> r) {
    if (!r.ok()) return r.error();
    return ToValue(std::move(r).value());
  }
};

template <typename T>
struct Signature : Signature<decltype(&T::operator())> {};
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using ResultType = R;
  using Args = std::tuple<std::remove_cvref_t<A>...>;
};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R (*)(A...)> {};
template <typename C, typename R, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {};

template <typename F, typename R, typename... A, size_t... I>
Function Make(F f, std::tuple<A...>*, std::index_sequence<I...>) {
  std::vector<ParamType> params{Param<A>::Type()...};
  return Function(std::move(params), false,
                  [f = std::move(f)]([[maybe_unused]] std::span<const Value> args) -> Result<Value> {
                    return Return<R>::Wrap(f(Param<A>::Get(args[I])...));
                  });
}

}  // namespace function_detail

template <typename F>
Function MakeFunction(F f) {
  using Sig = function_detail::Signature<std::decay_t<F>>;
  using Args = typename Sig::Args;
  return function_detail::Make<std::decay_t<F>, typename Sig::ResultType>(
      std::move(f), static_cast<Args*>(nullptr), std::make_index_sequence<std::tuple_size_v<Args>>());
}

}  // namespace text_template

#pragma once

// Values as a template sees them.
//
// A Value is a small handle: a kind, an optional type descriptor and either a
// scalar or a pointer to data owned elsewhere. Reading a field of a record
// yields a Value that points into the record; nothing is copied. Data made
// by functions (texts, maps, records) is kept alive by a shared owner.
//
// Exposing a C++ record type (the pattern an adapter follows):
//
//   struct Image { std::string url; std::string tag; };
//
//   class ImageType final : public text_template::RecordType {
//    public:
//     std::string_view TypeName() const override { return "config.Image"; }
//     size_t FieldCount() const override { return 2; }
//     text_template::FieldInfo FieldAt(size_t i) const override {
//       return {i == 0 ? "URL" : "Tag", /*embedded=*/false};
//     }
//     text_template::Value Get(const void* object, size_t i) const override {
//       const auto* image = static_cast<const Image*>(object);
//       return text_template::Value::String(i == 0 ? image->url : image->tag);
//     }
//   };
//
//   static const ImageType kImageType;
//   Image image{...};
//   text_template::Value data = text_template::Value::Record(&kImageType, &image);
//
// An embedded record (Go's anonymous struct field) is a field whose FieldInfo
// has embedded=true and whose name is the embedded type's own name; its
// fields are then reachable directly through the embedding record. The
// engine resolves a field name to a path of indexes once per (node, record
// type) and afterwards only calls Get.
//
// Lists and text maps work the same way through ListType and MapType;
// ready-made descriptors for std::vector<std::string>, std::map<std::string,
// std::string> and std::map<std::string, bool> are declared at the end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text_template {

class Function;
class Value;

enum class Kind : uint8_t {
  kInvalid,  // no value at all, e.g. a missing map key
  kNil,      // the untyped nil constant
  kBool,
  kInt,    // Go int (64-bit)
  kInt32,  // Go int32 (also the kind of character constants passed as rune)
  kInt64,
  kUint8,  // Go byte, only produced by slicing/indexing texts
  kFloat64,
  kComplex128,
  kString,
  kRecord,
  kList,
  kMap,
  kFunc,
};

// Descriptor of a named or composite type. Basic unnamed types have none.
class Type {
 public:
  virtual ~Type() = default;
  // The type as Go would print it, e.g. "config.Component", "[]string",
  // "map[string]string", "config.TLSMode".
  virtual std::string_view TypeName() const = 0;
};

// A text kind with a name of its own (Go: type TLSMode string).
class NamedStringType final : public Type {
 public:
  explicit NamedStringType(std::string name) : name_(std::move(name)) {}
  std::string_view TypeName() const override { return name_; }

 private:
  std::string name_;
};

struct FieldInfo {
  std::string_view name;
  bool embedded = false;
};

class RecordType : public Type {
 public:
  virtual size_t FieldCount() const = 0;
  virtual FieldInfo FieldAt(size_t index) const = 0;
  // The value of field `index` of `object`, referring into the object.
  virtual Value Get(const void* object, size_t index) const = 0;
};

class ListType : public Type {
 public:
  virtual size_t Size(const void* list) const = 0;
  virtual Value At(const void* list, size_t index) const = 0;
};

// Maps with text keys.
class MapType : public Type {
 public:
  virtual size_t Size(const void* map) const = 0;
  // The entry for `key`, or a Value of kind kInvalid when there is none.
  virtual Value Lookup(const void* map, std::string_view key) const = 0;
  // The zero value of the element type (what `index` yields for a missing key).
  virtual Value ZeroElement() const = 0;
  // Calls `visit` for each entry in ascending byte order of the keys; stops
  // early when it returns false.
  virtual void ForEachSorted(
      const void* map, const std::function<bool(std::string_view key, const Value& value)>& visit) const = 0;
};

class Value {
 public:
  Value() = default;

  static Value Invalid() { return Value(); }
  static Value Nil() {
    Value v;
    v.kind_ = Kind::kNil;
    return v;
  }
  static Value Bool(bool b) {
    Value v;
    v.kind_ = Kind::kBool;
    v.u_.b = b;
    return v;
  }
  // Integers of the given Go kind (kInt, kInt32, kInt64 or kUint8).
  static Value Integer(Kind kind, int64_t i) {
    Value v;
    v.kind_ = kind;
    v.u_.i = i;
    return v;
  }
  static Value Int(int64_t i) { return Integer(Kind::kInt, i); }
  static Value Int32(int32_t i) { return Integer(Kind::kInt32, i); }
  static Value Int64(int64_t i) { return Integer(Kind::kInt64, i); }
  static Value Float64(double f) {
    Value v;
    v.kind_ = Kind::kFloat64;
    v.u_.f = f;
    return v;
  }
  static Value Complex128(double re, double im) {
    Value v;
    v.kind_ = Kind::kComplex128;
    v.u_.c.re = re;
    v.u_.c.im = im;
    return v;
  }
  // A text that refers to storage that outlives the execution.
  static Value String(std::string_view s, const NamedStringType* named = nullptr) {
    Value v;
    v.kind_ = Kind::kString;
    v.type_ = named;
    v.u_.s.data = s.data();
    v.u_.s.size = s.size();
    return v;
  }
  // A text that the value owns (e.g. a function result).
  static Value OwnedString(std::string s);
  static Value Record(const RecordType* type, const void* object) {
    return Composite(Kind::kRecord, type, object);
  }
  static Value List(const ListType* type, const void* list) { return Composite(Kind::kList, type, list); }
  static Value Map(const MapType* type, const void* map) { return Composite(Kind::kMap, type, map); }
  static Value Func(const Function* function) {
    Value v;
    v.kind_ = Kind::kFunc;
    v.u_.obj = function;
    return v;
  }

  // An optional value (Go pointer) to `target`; the target's kind and type
  // stay those of the pointee.
  static Value Optional(Value target) {
    target.pointer_ = true;
    target.absent_ = false;
    return target;
  }
  // An absent optional value whose pointee would have this kind and type
  // (a record, list or map type, a NamedStringType, or null for basic kinds).
  static Value Absent(Kind kind, const Type* type = nullptr) {
    Value v;
    v.kind_ = kind;
    v.type_ = type;
    v.pointer_ = true;
    v.absent_ = true;
    return v;
  }

  // Keeps `owner` alive as long as this value (or values read from it) live.
  Value KeepAlive(std::shared_ptr<const void> owner) && {
    owner_ = std::move(owner);
    return std::move(*this);
  }
  template <typename T>
  static Value OwnedRecord(const RecordType* type, std::shared_ptr<T> object) {
    const void* raw = object.get();
    return Record(type, raw).KeepAlive(std::move(object));
  }
  template <typename T>
  static Value OwnedMap(const MapType* type, std::shared_ptr<T> map) {
    const void* raw = map.get();
    return Map(type, raw).KeepAlive(std::move(map));
  }

  Kind kind() const { return kind_; }
  bool valid() const { return kind_ != Kind::kInvalid; }
  bool is_optional() const { return pointer_; }
  bool is_absent() const { return pointer_ && absent_; }
  // The named type, or the record/list/map descriptor; null for basic kinds.
  const Type* type() const { return type_; }
  bool is_integer() const {
    return kind_ == Kind::kInt || kind_ == Kind::kInt32 || kind_ == Kind::kInt64 || kind_ == Kind::kUint8;
  }

  bool as_bool() const { return u_.b; }
  const bool& as_bool_ref() const { return u_.b; }
  int64_t as_int() const { return u_.i; }
  double as_float() const { return u_.f; }
  double real() const { return u_.c.re; }
  double imag() const { return u_.c.im; }
  std::string_view as_string() const { return std::string_view(u_.s.data, u_.s.size); }
  const void* object() const { return u_.obj; }
  const RecordType* record_type() const { return static_cast<const RecordType*>(type_); }
  const ListType* list_type() const { return static_cast<const ListType*>(type_); }
  const MapType* map_type() const { return static_cast<const MapType*>(type_); }
  const Function* function() const { return static_cast<const Function*>(u_.obj); }
  const std::shared_ptr<const void>& owner() const { return owner_; }

  // The target of an optional value (same value when not optional). Only
  // meaningful when not absent.
  Value Target() const {
    Value v = *this;
    v.pointer_ = false;
    return v;
  }

 private:
  static Value Composite(Kind kind, const Type* type, const void* object) {
    Value v;
    v.kind_ = kind;
    v.type_ = type;
    v.u_.obj = object;
    return v;
  }

  Kind kind_ = Kind::kInvalid;
  bool pointer_ = false;
  bool absent_ = false;
  const Type* type_ = nullptr;
  // The widest member comes first so that value-initialization zeroes all
  // of it (a null object pointer for nil maps, lists and absent values).
  union {
    struct {
      double re, im;
    } c;
    bool b;
    int64_t i;
    double f;
    struct {
      const char* data;
      size_t size;
    } s;
    const void* obj;
  } u_{};
  std::shared_ptr<const void> owner_;
};

// Descriptors for common standard containers.
const ListType* StringListType();  // std::vector<std::string>, "[]string"
const MapType* StringMapType();    // std::map<std::string, std::string>
const MapType* BoolMapType();      // std::map<std::string, bool>

// A list descriptor for std::vector<T>, given how to expose one element.
template <typename T>
class VectorListType final : public ListType {
 public:
  using ElementFn = Value (*)(const T& element);
  VectorListType(std::string name, ElementFn element) : name_(std::move(name)), element_(element) {}
  std::string_view TypeName() const override { return name_; }
  size_t Size(const void* list) const override { return static_cast<const std::vector<T>*>(list)->size(); }
  Value At(const void* list, size_t index) const override {
    return element_((*static_cast<const std::vector<T>*>(list))[index]);
  }

 private:
  std::string name_;
  ElementFn element_;
};

}  // namespace text_template

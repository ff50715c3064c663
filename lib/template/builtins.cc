/*
 * Implements the template functions for length, indexing, slicing and comparison, and the escapers
 * for HTML, JavaScript and URL queries. The Builtin functions take dynamic Values, check their
 * kinds and report misuse through Fail, which throws BuiltinFailure. Results cut from a list or
 * map are tied to the owner of that container, so that they can outlive the argument. EscaperInput
 * reduces an escaper's arguments to the one string to be escaped.
 */
#include "builtins.h"

#include <memory>
#include <vector>

#include "format.h"
#include "go_quote.h"
#include "value_ops.h"

namespace text_template {
namespace {

// Being noreturn, it can end a switch case or a function that would otherwise have to return a
// value.
[[noreturn]] void Fail(std::string message) {
  throw BuiltinFailure{std::move(message)};
}

// A slice of a list, kept alive by the value that owns it. It is its own
// descriptor so that it keeps the type name of the list it was cut from.
class ListSlice final : public ListType {
 public:
  ListSlice(Value base, size_t start, size_t size) : base_(std::move(base)), start_(start), size_(size) {}
  std::string_view TypeName() const override { return base_.list_type()->TypeName(); }
  size_t Size(const void*) const override { return size_; }
  // The object pointer is ignored, as the slice knows its own base. Slicing a slice nests one
  // ListSlice in another, and the offsets add up.
  Value At(const void*, size_t index) const override {
    return base_.list_type()->At(base_.object(), start_ + index);
  }

 private:
  Value base_;
  size_t start_;
  size_t size_;
};

// `cap` itself is accepted, because a slice bound may equal the length; BuiltinIndex has to refuse
// that value on its own.
int64_t IndexArg(const Value& index, size_t cap) {
  if (index.kind() == Kind::kInvalid || index.kind() == Kind::kNil) Fail("cannot index slice/array with nil");
  if (!index.is_integer() || index.is_optional())
    Fail("cannot index slice/array with type " + TypeString(index));
  int64_t x = index.as_int();
  if (x < 0 || static_cast<uint64_t>(x) > cap) Fail("index out of range: " + std::to_string(x));
  return x;
}

// A list or map without an object counts as empty, and its type is not asked about a null pointer.
size_t LengthOf(const Value& v) {
  switch (v.kind()) {
    case Kind::kString: return v.as_string().size();
    case Kind::kList: return v.object() == nullptr ? 0 : v.list_type()->Size(v.object());
    case Kind::kMap: return v.object() == nullptr ? 0 : v.map_type()->Size(v.object());
    default: return 0;
  }
}

enum class BasicKind { kInvalid, kBool, kComplex, kInt, kFloat, kString, kUint };

// Groups the kinds that compare with each other. An optional is kInvalid even when it holds a
// basic value, so BuiltinLt refuses it and BuiltinEq takes its path for other types.
BasicKind BasicKindOf(const Value& v) {
  if (v.is_optional()) return BasicKind::kInvalid;
  switch (v.kind()) {
    case Kind::kBool: return BasicKind::kBool;
    case Kind::kInt:
    case Kind::kInt32:
    case Kind::kInt64: return BasicKind::kInt;
    case Kind::kUint8: return BasicKind::kUint;
    case Kind::kFloat64: return BasicKind::kFloat;
    case Kind::kComplex128: return BasicKind::kComplex;
    case Kind::kString: return BasicKind::kString;
    default: return BasicKind::kInvalid;
  }
}

bool IsZero(const Value& v) {
  return v.kind() == Kind::kInvalid;
}

// The reflect kind class that decides whether two non-basic values may be
// compared at all.
int ReflectKind(const Value& v) {
  if (v.is_optional()) return 100;
  return static_cast<int>(v.kind());
}

// An optional that holds something is not nil, even if its target is a list or map without an
// object.
bool IsNilValue(const Value& v) {
  if (IsZero(v) || v.kind() == Kind::kNil || v.is_absent()) return true;
  if (v.is_optional()) return false;
  switch (v.kind()) {
    case Kind::kList:
    case Kind::kMap:
    case Kind::kFunc: return v.object() == nullptr;
    default: return false;
  }
}

// A record is comparable only when all its fields are, at any depth. An optional is too, since
// Equal does not look into a list or map behind it.
bool Comparable(const Value& v) {
  if (v.is_optional()) return true;
  switch (v.kind()) {
    case Kind::kList:
    case Kind::kMap:
    case Kind::kFunc: return false;
    case Kind::kRecord: {
      const RecordType* type = v.record_type();
      for (size_t i = 0; i < type->FieldCount(); ++i)
        if (!Comparable(type->Get(v.object(), i))) return false;
      return true;
    }
    default: return true;
  }
}

// Go's == on two values of the same comparable type.
bool Equal(const Value& a, const Value& b) {
  // Optional records, lists and maps are equal only when they refer to the same object; other
  // optionals go on to compare what they hold. Two absent ones are equal.
  if (a.is_optional()) {
    if (a.is_absent() || b.is_absent()) return a.is_absent() == b.is_absent();
    if (a.kind() == Kind::kRecord || a.kind() == Kind::kList || a.kind() == Kind::kMap)
      return a.object() == b.object();
  }
  switch (a.kind()) {
    case Kind::kBool: return a.as_bool() == b.as_bool();
    case Kind::kInt:
    case Kind::kInt32:
    case Kind::kInt64:
    case Kind::kUint8: return a.as_int() == b.as_int();
    case Kind::kFloat64: return a.as_float() == b.as_float();
    case Kind::kComplex128: return a.real() == b.real() && a.imag() == b.imag();
    case Kind::kString: return a.as_string() == b.as_string();
    case Kind::kRecord: {
      const RecordType* type = a.record_type();
      for (size_t i = 0; i < type->FieldCount(); ++i) {
        Value x = type->Get(a.object(), i);
        Value y = type->Get(b.object(), i);
        // The types are compared first, because Equal reads both values by the kind of the left
        // one.
        if (!SameType(x, y) || !Equal(x, y)) return false;
      }
      return true;
    }
    default: return a.object() == b.object();
  }
}

// The value as printf's verb `verb` shows it ("%s" or "%v").
std::string Show(const Value& v, std::string_view verb) {
  std::string text;
  Value one[] = {v};
  AppendSprintf(text, verb, one);
  return text;
}

}  // namespace

Value BuiltinLen(const Value& item) {
  if (item.kind() == Kind::kInvalid) Fail("reflect: call of reflect.Value.Type on zero Value");
  if (item.is_absent()) Fail("len of nil pointer");
  Value v = item.Target();
  switch (v.kind()) {
    case Kind::kString:
    case Kind::kList:
    case Kind::kMap: return Value::Int(static_cast<int64_t>(LengthOf(v)));
    default: Fail("len of type " + TypeString(v));
  }
}

// Applies the indexes from left to right, each to the result of the one before: 1 and 2 give
// original[1][2]. Without indexes the original comes back.
Value BuiltinIndex(const Value& original, std::span<const Value> indexes) {
  if (original.kind() == Kind::kInvalid || original.kind() == Kind::kNil) Fail("index of untyped nil");
  Value item = original;
  for (const Value& index : indexes) {
    if (item.is_absent()) Fail("index of nil pointer");
    item = item.Target();
    switch (item.kind()) {
      case Kind::kString:
      case Kind::kList: {
        size_t len = LengthOf(item);
        int64_t x = IndexArg(index, len);
        // IndexArg lets the length through, so it is caught here. With an empty or null list every
        // index fails in one of the two tests, and At is not reached.
        if (static_cast<size_t>(x) == len) {
          Fail(item.kind() == Kind::kString ? "reflect: string index out of range"
                                            : "reflect: slice index out of range");
        }
        if (item.kind() == Kind::kString) {
          // Strings are indexed by byte: position 0 of U+00E9 gives 195, its first UTF-8 byte.
          item = Value::Integer(Kind::kUint8, static_cast<unsigned char>(item.as_string()[x]));
        } else {
          // Taken before `item` is overwritten, which may drop the last reference to the container
          // the element came from.
          std::shared_ptr<const void> owner = item.owner();
          item = item.list_type()->At(item.object(), static_cast<size_t>(x));
          if (owner && !item.owner()) item = std::move(item).KeepAlive(owner);
        }
        break;
      }
      case Kind::kMap: {
        if (index.kind() == Kind::kInvalid || index.kind() == Kind::kNil)
          Fail("value is nil; should be of type string");
        // Only a plain string can be a key; one of a named string type is refused.
        if (index.kind() != Kind::kString || index.type() != nullptr || index.is_optional()) {
          Fail("value has type " + TypeString(index) + "; should be string");
        }
        Value found =
            item.object() == nullptr ? Value() : item.map_type()->Lookup(item.object(), index.as_string());
        std::shared_ptr<const void> owner = item.owner();
        // A missing key and a null map both give the map's zero element instead of an error.
        item = found.valid() ? found : item.map_type()->ZeroElement();
        if (owner && !item.owner()) item = std::move(item).KeepAlive(owner);
        break;
      }
      default: Fail("can't index item of type " + TypeString(item));
    }
  }
  return item;
}

Value BuiltinSlice(const Value& original, std::span<const Value> indexes) {
  if (original.kind() == Kind::kInvalid || original.kind() == Kind::kNil) Fail("slice of untyped nil");
  if (indexes.size() > 3) Fail("too many slice indexes: " + std::to_string(indexes.size()));
  Value item = original;
  if (item.is_optional()) Fail("can't slice item of type " + TypeString(item));
  size_t cap;
  switch (item.kind()) {
    case Kind::kString:
      if (indexes.size() == 3) Fail("cannot 3-index slice a string");
      cap = item.as_string().size();
      break;
    // The length serves as the capacity too, so no bound can reach past the end.
    case Kind::kList: cap = LengthOf(item); break;
    default: Fail("can't slice item of type " + TypeString(item));
  }
  // Bounds that are not given default to 0 and the length. For "abcd" the single index 1 gives
  // bounds 1 and 4, so "bcd"; indexes 1 and 3 give "bc".
  int64_t idx[3] = {0, static_cast<int64_t>(LengthOf(item)), 0};
  for (size_t i = 0; i < indexes.size(); ++i) idx[i] = IndexArg(indexes[i], cap);
  if (idx[0] > idx[1])
    Fail("invalid slice index: " + std::to_string(idx[0]) + " > " + std::to_string(idx[1]));
  // The third bound is only checked; the resulting slice does not keep it.
  if (indexes.size() == 3 && idx[1] > idx[2]) {
    Fail("invalid slice index: " + std::to_string(idx[1]) + " > " + std::to_string(idx[2]));
  }
  if (item.kind() == Kind::kString) {
    Value sub = Value::String(item.as_string().substr(idx[0], idx[1] - idx[0]),
                              static_cast<const NamedStringType*>(item.type()));
    return item.owner() ? std::move(sub).KeepAlive(item.owner()) : sub;
  }
  // The ListSlice serves as both type descriptor and object of the new value, which keeps it
  // alive; its base_ in turn holds the original list.
  auto slice =
      std::make_shared<ListSlice>(item, static_cast<size_t>(idx[0]), static_cast<size_t>(idx[1] - idx[0]));
  const ListSlice* raw = slice.get();
  return Value::List(raw, raw).KeepAlive(std::move(slice));
}

// Returns at the first match, so later arguments are not even checked: 1 against 1 and "x" is
// true, while 1 against "x" and 1 fails.
bool BuiltinEq(const Value& a, std::span<const Value> others) {
  if (others.empty()) Fail("missing argument for comparison");
  BasicKind k1 = BasicKindOf(a);
  for (const Value& b : others) {
    BasicKind k2 = BasicKindOf(b);
    bool truth = false;
    if (k1 != k2) {
      if (k1 == BasicKind::kInt && k2 == BasicKind::kUint) {
        // Signed and unsigned compare by value, and a negative number equals no unsigned one.
        truth = a.as_int() >= 0 && a.as_int() == b.as_int();
      } else if (k1 == BasicKind::kUint && k2 == BasicKind::kInt) {
        truth = b.as_int() >= 0 && a.as_int() == b.as_int();
      } else if (!IsZero(a) && !IsZero(b)) {
        // Reached only when neither side is the invalid value; with one, the result is false and
        // no error.
        Fail("incompatible types for comparison");
      }
    } else {
      switch (k1) {
        case BasicKind::kBool: truth = a.as_bool() == b.as_bool(); break;
        case BasicKind::kComplex: truth = a.real() == b.real() && a.imag() == b.imag(); break;
        case BasicKind::kFloat: truth = a.as_float() == b.as_float(); break;
        case BasicKind::kInt:
        case BasicKind::kUint: truth = a.as_int() == b.as_int(); break;
        case BasicKind::kString: truth = a.as_string() == b.as_string(); break;
        case BasicKind::kInvalid:
          if (ReflectKind(a) != ReflectKind(b) && !IsZero(a) && !IsZero(b)) {
            Fail("non-comparable types " + Show(a, "%s") + ": " + TypeString(a) + ", " + TypeString(b) +
                 ": " + Show(b, "%v"));
          }
          // Nil on both sides is equal, nil on one side is not. Past this point both hold
          // something, so their contents can be compared.
          if (IsNilValue(a) || IsNilValue(b)) {
            truth = IsNilValue(a) == IsNilValue(b);
          } else {
            if (!Comparable(b)) Fail("non-comparable type " + Show(b, "%s") + ": " + TypeString(b));
            truth = SameType(a, b) && Equal(a, b);
          }
          break;
      }
    }
    if (truth) return true;
  }
  return false;
}

bool BuiltinLt(const Value& a, const Value& b) {
  BasicKind k1 = BasicKindOf(a);
  if (k1 == BasicKind::kInvalid) Fail("invalid type for comparison");
  BasicKind k2 = BasicKindOf(b);
  if (k2 == BasicKind::kInvalid) Fail("invalid type for comparison");
  if (k1 != k2) {
    // A negative int lies below every unsigned value, so -1 < 0 holds; with the sides swapped, a
    // negative right side gives false.
    if (k1 == BasicKind::kInt && k2 == BasicKind::kUint) return a.as_int() < 0 || a.as_int() < b.as_int();
    if (k1 == BasicKind::kUint && k2 == BasicKind::kInt) return b.as_int() >= 0 && a.as_int() < b.as_int();
    Fail("incompatible types for comparison");
  }
  switch (k1) {
    case BasicKind::kBool:
    case BasicKind::kComplex: Fail("invalid type for comparison");
    case BasicKind::kFloat: return a.as_float() < b.as_float();
    case BasicKind::kString: return a.as_string() < b.as_string();
    default: return a.as_int() < b.as_int();
  }
}

bool BuiltinLe(const Value& a, const Value& b) {
  // BuiltinLt throws for pairs that have no order, so BuiltinEq is reached only with kinds it can
  // compare. If either side is NaN, both give false.
  if (BuiltinLt(a, b)) return true;
  Value others[] = {b};
  return BuiltinEq(a, others);
}

std::string EscaperInput(std::span<const Value> args) {
  // A single plain string skips formatting; a named string type or several arguments go through
  // AppendSprint.
  if (args.size() == 1 && args[0].kind() == Kind::kString && args[0].type() == nullptr &&
      !args[0].is_optional()) {
    return std::string(args[0].as_string());
  }
  // Like print, except that no value (or nil) reads "<no value>" and an
  // optional value prints its target.
  std::vector<Value> printable;
  printable.reserve(args.size());
  for (const Value& arg : args) {
    if (!arg.valid() || arg.kind() == Kind::kNil) {
      printable.push_back(Value::String("<no value>"));
    } else if (arg.is_optional() && !arg.is_absent()) {
      printable.push_back(arg.Target());
    } else {
      printable.push_back(arg);
    }
  }
  std::string s;
  AppendSprint(s, printable);
  return s;
}

// Looks at input bytes only, so the & of an entity just written is not escaped again. The bytes of
// longer runes match no case and are copied.
std::string HtmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\0': out += "\uFFFD"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string JsEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '<': out += "\\u003C"; break;
        case '>': out += "\\u003E"; break;
        case '&': out += "\\u0026"; break;
        case '=': out += "\\u003D"; break;
        default:
          if (c < ' ') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    DecodedRune d = DecodeRuneAt(s, i);
    // A byte that is not UTF-8 decodes as U+FFFD, which is printable: it is
    // copied as it is.
    if (IsPrintRune(d.rune)) {
      out.append(s.substr(i, d.size));
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(d.rune));
      out += buf;
    }
    i += d.size;
  }
  return out;
}

std::string UrlQueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // Unsigned, so that c >> 4 stays an index from 0 to 15 for bytes above 0x7F.
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A real plus sign takes the branch below and becomes %2B, which keeps it distinct from a
      // space.
      out += '+';
    } else {
      // One escape per byte, not per rune: U+00E9 becomes %C3%A9.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace text_template

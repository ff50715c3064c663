/*
 * Implements the ready-made list and map descriptors and the string-owning value. A descriptor
 * takes an untyped pointer, casts it back to its container and returns values for the elements.
 * Callers must pass a non-null container of the matching type and an index below Size.
 */
#include "value.h"

#include <map>

namespace text_template {
namespace {

class StringListTypeImpl final : public ListType {
 public:
  std::string_view TypeName() const override { return "[]string"; }
  size_t Size(const void* list) const override {
    return static_cast<const std::vector<std::string>*>(list)->size();
  }
  Value At(const void* list, size_t index) const override {
    return Value::String((*static_cast<const std::vector<std::string>*>(list))[index]);
  }
};

template <typename V>
class StdMapType final : public MapType {
 public:
  explicit StdMapType(std::string_view name) : name_(name) {}
  std::string_view TypeName() const override { return name_; }
  size_t Size(const void* map) const override { return AsMap(map).size(); }
  Value Lookup(const void* map, std::string_view key) const override {
    const auto& m = AsMap(map);
    auto it = m.find(std::string(key));
    // An invalid Value marks a missing key, which keeps it distinct from a stored false or empty
    // string.
    return it == m.end() ? Value() : Wrap(it->second);
  }
  // V() is a temporary, so for strings it picks the rvalue Wrap, whose result owns its text; the
  // const reference overload would leave a dangling view.
  Value ZeroElement() const override { return Wrap(V()); }
  void ForEachSorted(const void* map,
                     const std::function<bool(std::string_view, const Value&)>& visit) const override {
    for (const auto& [key, value] : AsMap(map))
      if (!visit(key, Wrap(value))) return;
  }

 private:
  static const std::map<std::string, V>& AsMap(const void* map) {
    return *static_cast<const std::map<std::string, V>*>(map);
  }
  static Value Wrap(const std::string& s) { return Value::String(s); }
  static Value Wrap(std::string&& s) { return Value::OwnedString(std::move(s)); }
  static Value Wrap(bool b) { return Value::Bool(b); }
  std::string_view name_;
};

}  // namespace

Value Value::OwnedString(std::string s) {
  auto owned = std::make_shared<const std::string>(std::move(s));
  // The view must refer to the heap string, not to s, which dies on return; moving the shared
  // pointer afterwards leaves that string in place.
  Value v = String(*owned);
  v.owner_ = std::move(owned);
  return v;
}

const ListType* StringListType() {
  static const StringListTypeImpl type;
  return &type;
}

const MapType* StringMapType() {
  static const StdMapType<std::string> type("map[string]string");
  return &type;
}

const MapType* BoolMapType() {
  static const StdMapType<bool> type("map[string]bool");
  return &type;
}

}  // namespace text_template

/*
 * Presents configuration records to the template engine through engine types built from their
 * descriptions. The first request for a type makes the registry walk the descriptions from the
 * root configuration record, creating a record type and a list type for each one. Only when the
 * maps are full are the types linked to one another, since a record may refer to one registered
 * after it. From then on, reading a field takes its description and its linked type by the same
 * index and switches on the field's kind. Values for nested data carry addresses inside the
 * configuration, which must therefore outlive them.
 */
#include "render/config_values.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zorvan::render {
namespace {

using text_template::FieldInfo;
using text_template::Kind;
using text_template::Value;

class DescribedRecordType;
class RecordListType;

// One engine type per described record, per list of records and per named
// text kind, created together on first use and never freed.
class TypeRegistry {
 public:
  // The function-local static lets the first call build the registry once even when several
  // threads arrive together. As the object is never destroyed, type pointers held by values stay
  // good until the process ends.
  static const TypeRegistry& Instance() {
    static const TypeRegistry* registry = new TypeRegistry();
    return *registry;
  }

  // The key is the description's address, not its content, so a copy of a description is not
  // found. at() throws std::out_of_range for a description that the walk from the root record did
  // not reach.
  const DescribedRecordType* Record(const config::RecordDescription* description) const {
    return records_.at(description).get();
  }
  const text_template::ListType* List(const config::RecordDescription* description) const;
  const text_template::NamedStringType* Named(std::string_view name) const {
    return named_.at(std::string(name)).get();
  }

 private:
  TypeRegistry();
  void Register(const config::RecordDescription* description);

  // Both maps get an entry for the same descriptions, so a list type exists even for a record that
  // no field holds a list of.
  std::map<const config::RecordDescription*, std::unique_ptr<DescribedRecordType>> records_;
  std::map<const config::RecordDescription*, std::unique_ptr<RecordListType>> lists_;
  // The key is the bare kind name; the "config." prefix is added only to the name that the type
  // itself reports.
  std::map<std::string, std::unique_ptr<text_template::NamedStringType>> named_;
};

// Objects arrive as untyped addresses, so a caller must pair this type with an object of the very
// record that description_ describes.
class DescribedRecordType final : public text_template::RecordType {
 public:
  explicit DescribedRecordType(const config::RecordDescription& description)
      : description_(description), name_("config." + std::string(description.name)) {}

  std::string_view TypeName() const override { return name_; }
  size_t FieldCount() const override { return description_.fields.size(); }
  FieldInfo FieldAt(size_t index) const override {
    const config::FieldDescription& field = description_.fields[index];
    return {field.name, field.embedded};
  }
  Value Get(const void* object, size_t index) const override;

  // Looks up once the engine type of each field that has one (nested record,
  // list of records, named text kind), so that reading a field finds it by
  // index.
  void Link(const TypeRegistry& registry);

 private:
  // Kept by reference in a type that lives until the process ends, so the description must live as
  // long.
  const config::RecordDescription& description_;
  std::string name_;
  // Runs parallel to description_.fields, with null for a field that needs no engine type. It is
  // empty until Link has run, so Get must not be called before that.
  std::vector<const text_template::Type*> field_types_;
};

// The concrete container is unknown here; its size and its elements are reached through the
// functions that the description carries.
class RecordListType final : public text_template::ListType {
 public:
  explicit RecordListType(const config::RecordDescription& description)
      : description_(description), name_("[]config." + std::string(description.name)) {}

  std::string_view TypeName() const override { return name_; }
  size_t Size(const void* list) const override { return description_.containers.list_size(list); }
  Value At(const void* list, size_t index) const override {
    // list_at takes a mutable address, hence the cast; the element is passed on as const.
    const void* element = description_.containers.list_at(const_cast<void*>(list), index);
    return Value::Record(element_type_, element);
  }
  void Link(const TypeRegistry& registry) { element_type_ = registry.Record(&description_); }

 private:
  const config::RecordDescription& description_;
  std::string name_;
  const DescribedRecordType* element_type_ = nullptr;
};

// Defined after RecordListType because converting its pointer to the ListType base needs the
// complete class.
const text_template::ListType* TypeRegistry::List(const config::RecordDescription* description) const {
  return lists_.at(description).get();
}

// Two passes are needed: Link looks types up with at(), which throws for a missing entry, and
// Register enters a record before the records that its fields refer to.
TypeRegistry::TypeRegistry() {
  Register(&config::ConfigDescription());
  for (auto& [description, type] : records_) type->Link(*this);
  for (auto& [description, type] : lists_) type->Link(*this);
}

void DescribedRecordType::Link(const TypeRegistry& registry) {
  // Clearing first keeps the vector parallel to the fields should Link run again.
  field_types_.clear();
  for (const config::FieldDescription& field : description_.fields) {
    const text_template::Type* type = nullptr;
    switch (field.kind) {
      case config::Kind::kText:
        if (!field.named_kind.empty()) type = registry.Named(field.named_kind);
        break;
      case config::Kind::kRecord:
      case config::Kind::kOptionalRecord: type = registry.Record(field.record); break;
      case config::Kind::kRecordList: type = registry.List(field.record); break;
      default: break;
    }
    // Null is pushed as well, so that the indexes keep matching description_.fields.
    field_types_.push_back(type);
  }
}

// Depth-first walk over the records. The entry is made before the recursion, so a record that
// several fields use, or that leads back to itself, is registered once and the recursion ends.
void TypeRegistry::Register(const config::RecordDescription* description) {
  if (records_.count(description) != 0) return;
  records_.emplace(description, std::make_unique<DescribedRecordType>(*description));
  lists_.emplace(description, std::make_unique<RecordListType>(*description));
  for (const config::FieldDescription& field : description->fields) {
    const bool text = field.kind == config::Kind::kText || field.kind == config::Kind::kOptionalText;
    if (text && !field.named_kind.empty() && named_.count(std::string(field.named_kind)) == 0) {
      named_.emplace(std::string(field.named_kind), std::make_unique<text_template::NamedStringType>(
                                                        "config." + std::string(field.named_kind)));
    }
    // Testing the pointer instead of the kind covers nested, optional and listed records alike.
    if (field.record != nullptr) Register(field.record);
  }
}

// An empty optional still yields a value with a kind. pointerToBool relies on that: it checks for
// a boolean kind before it asks whether the value is there. make runs only when there is something
// to convert.
template <typename T, typename Make>
Value OptionalOf(const std::optional<T>& optional, Kind kind, Make make) {
  if (!optional) return Value::Absent(kind);
  return Value::Optional(make(*optional));
}

// The kind decides which C++ type the field's address is read as, so a description's kind must
// match the declared type of its member.
Value DescribedRecordType::Get(const void* object, size_t index) const {
  const config::FieldDescription& field = description_.fields[index];
  const text_template::Type* type = field_types_[index];
  switch (field.kind) {
    case config::Kind::kText:
      // type is null here for a text without a named kind.
      return Value::String(*field.Of<std::string>(object),
                           static_cast<const text_template::NamedStringType*>(type));
    case config::Kind::kInteger: return Value::Int(*field.Of<int64_t>(object));
    case config::Kind::kInt32: return Value::Int32(*field.Of<int32_t>(object));
    case config::Kind::kBool: return Value::Bool(*field.Of<bool>(object));
    case config::Kind::kTextMap:
      return Value::Map(text_template::StringMapType(), field.Of<config::TextMap>(object));
    case config::Kind::kTextList:
      return Value::List(text_template::StringListType(), field.Of<std::vector<std::string>>(object));
    case config::Kind::kOptionalText:
      return OptionalOf(*field.Of<std::optional<std::string>>(object), Kind::kString,
                        [](const std::string& text) { return Value::String(text); });
    case config::Kind::kOptionalInteger: {
      // Go's int unless the field is declared as int64.
      const Kind kind = field.named_kind == "int64" ? Kind::kInt64 : Kind::kInt;
      return OptionalOf(*field.Of<std::optional<int64_t>>(object), kind,
                        [kind](int64_t number) { return Value::Integer(kind, number); });
    }
    case config::Kind::kOptionalBool:
      return OptionalOf(*field.Of<std::optional<bool>>(object), Kind::kBool,
                        [](bool flag) { return Value::Bool(flag); });
    case config::Kind::kRecord:
      return Value::Record(static_cast<const DescribedRecordType*>(type), field.Of<void>(object));
    case config::Kind::kRecordList:
      return Value::List(static_cast<const text_template::ListType*>(type), field.Of<void>(object));
    case config::Kind::kOptionalRecord: {
      // member is the address of the holder, and optional_value gives the record inside it, or
      // null when it is unset. The absent value still carries the record type.
      void* member = field.member(const_cast<void*>(object));
      const void* target = field.record->containers.optional_value(member);
      const auto* record = static_cast<const DescribedRecordType*>(type);
      if (target == nullptr) return Value::Absent(Kind::kRecord, record);
      return Value::Optional(Value::Record(record, target));
    }
  }
  // Reached only for a kind that has no case above, since each case returns.
  return Value::Invalid();
}

}  // namespace

// The value carries the address of config, so config must stay alive and in place while templates
// use it.
text_template::Value ConfigValue(const config::Config& config) {
  // Templates get the record by reference, as a present optional value.
  return Value::Optional(Value::Record(ConfigRecordType(config::ConfigDescription()), &config));
}

// The description must be the one reachable from the configuration record; the lookup throws for
// any other.
const text_template::RecordType* ConfigRecordType(const config::RecordDescription& description) {
  return TypeRegistry::Instance().Record(&description);
}

}  // namespace zorvan::render

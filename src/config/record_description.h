#pragma once

// The one description of the overrides record's types (config.h).
//
// Every record type has a RecordDescription: its name (the type name templates
// and error messages use, "Component", "HPABehavior") and its fields in
// declaration order. A FieldDescription gives the field name, the YAML key
// (empty for an embedded record), the kind, the embedded flag, the named kind
// (for text: the named text kind, "TLSMode", empty for plain text; for
// integers: "int64" where the field is a fixed 64-bit integer rather than the
// platform's int, which only changes the type that decoding errors name), the
// description of the nested record
// for record kinds, and `member`, which turns a pointer to the owning object
// into a pointer to the field's member inside it (for an embedded record, the
// base-class subobject). Nothing is copied.
//
// Members by kind:
//   kText              std::string
//   kInteger           int64_t
//   kInt32             int32_t
//   kBool              bool
//   kTextMap           std::map<std::string, std::string>
//   kTextList          std::vector<std::string>
//   kOptionalText      std::optional<std::string>
//   kOptionalInteger   std::optional<int64_t>
//   kOptionalBool      std::optional<bool>
//   kRecord            the record itself (embedded: its base subobject)
//   kRecordList        std::vector<R>, reached through R's `list` operations
//   kOptionalRecord    std::optional<R>, reached through R's `optional` ones
//
// The tables are static data in record_description.cc; adding a field is one
// line there and one member in config.h.

#include <cstddef>
#include <span>
#include <string_view>

namespace zorvan::config {

enum class Kind : unsigned char {
  kText,
  kInteger,
  kInt32,
  kBool,
  kTextMap,
  kTextList,
  kOptionalText,
  kOptionalInteger,
  kOptionalBool,
  kRecord,
  kRecordList,
  kOptionalRecord,
};

struct RecordDescription;

struct FieldDescription {
  std::string_view name;
  std::string_view yaml_key;
  Kind kind;
  bool embedded;
  std::string_view named_kind;
  const RecordDescription* record;
  void* (*member)(void* object);

  template <typename T>
  T* Of(void* object) const {
    return static_cast<T*>(member(object));
  }
  template <typename T>
  const T* Of(const void* object) const {
    return static_cast<const T*>(member(const_cast<void*>(object)));
  }
};

// Operations on std::vector<R> and std::optional<R> for one record type R.
struct RecordContainers {
  std::size_t (*list_size)(const void* list);
  void* (*list_at)(void* list, std::size_t index);
  void* (*list_append)(void* list);  // appends a zero R, returns it
  void (*list_resize)(void* list, std::size_t size);
  // Replaces *to with *from's elements, leaving *from in a valid state.
  void (*list_take)(void* to, void* from);

  void* (*optional_value)(void* optional);    // nullptr when absent
  void* (*optional_emplace)(void* optional);  // makes it a present zero R
  void (*optional_take)(void* to, void* from);
  void (*optional_reset)(void* optional);
  std::size_t element_size;  // sizeof(R)
};

struct RecordDescription {
  std::string_view name;
  std::span<const FieldDescription> fields;
  RecordContainers containers;
};

// The description of Config, from which every nested one is reachable.
const RecordDescription& ConfigDescription();

// The description of the record type with this name, or nullptr.
const RecordDescription* FindDescription(std::string_view name);

}  // namespace zorvan::config

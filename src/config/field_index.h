#pragma once

// The YAML keys of a record with the fields of its embedded records brought up
// to its own level, for finding a key's field in constant time.

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/record_description.h"

namespace zorvan::config {

struct KeyedField {
  const FieldDescription* field;
  // Embedded records passed on the way, outermost first.
  std::array<const FieldDescription*, 4> path;
  uint8_t path_size;
  uint16_t id;  // position among the record's keyed fields

  // The member inside `object`, an instance of the indexed record.
  void* MemberIn(void* object) const {
    for (uint8_t i = 0; i < path_size; ++i) object = path[i]->member(object);
    return field->member(object);
  }
};

class FieldIndex {
 public:
  // The index of a record reachable from Config; built once, on first use.
  static const FieldIndex& Of(const RecordDescription& record);

  const KeyedField* Find(std::string_view yaml_key) const {
    auto found = by_key_.find(yaml_key);
    return found == by_key_.end() ? nullptr : &fields_[found->second];
  }
  size_t size() const { return fields_.size(); }
  const std::vector<KeyedField>& fields() const { return fields_; }

 private:
  void Add(const RecordDescription& record, std::array<const FieldDescription*, 4> path, uint8_t path_size);

  std::vector<KeyedField> fields_;
  std::unordered_map<std::string_view, uint16_t> by_key_;
};

}  // namespace zorvan::config

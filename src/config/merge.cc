/*
 * Merges two records of the same type without knowing that type at compile time. MergeRecord walks
 * the description and asks it for the address of each field in both records, and MergeField
 * applies the rule for the field's kind, calling MergeRecord again for nested records. The
 * addresses are void pointers, so a kind that did not match the member's real type would be
 * undefined behaviour.
 */
#include "config/merge.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorvan::config {
namespace {

template <typename T>
void TakeOptional(void* to, void* from) {
  // Presence decides, not the value: an optional that holds false or 0 still replaces the default.
  auto* source = static_cast<std::optional<T>*>(from);
  if (source->has_value()) *static_cast<std::optional<T>*>(to) = std::move(*source);
}

void MergeField(const FieldDescription& field, void* to, void* from) {
  switch (field.kind) {
    case Kind::kText: {
      auto* source = static_cast<std::string*>(from);
      if (!source->empty()) *static_cast<std::string*>(to) = std::move(*source);
      break;
    }
    case Kind::kInteger:
      if (*static_cast<int64_t*>(from) != 0) *static_cast<int64_t*>(to) = *static_cast<int64_t*>(from);
      break;
    case Kind::kInt32:
      if (*static_cast<int32_t*>(from) != 0) *static_cast<int32_t*>(to) = *static_cast<int32_t*>(from);
      break;
    case Kind::kBool:
      // Can switch a default on but not off, as false also stands for an absent key.
      if (*static_cast<bool*>(from)) *static_cast<bool*>(to) = true;
      break;
    case Kind::kTextMap: {
      auto& target = *static_cast<TextMap*>(to);
      // Adds or replaces single keys and leaves the rest: {A: 1, B: 2} under {B: '', C: 3} becomes
      // {A: 1, B: '', C: 3}.
      for (auto& [key, value] : *static_cast<TextMap*>(from)) target[key] = std::move(value);
      break;
    }
    case Kind::kTextList: {
      auto* source = static_cast<std::vector<std::string>*>(from);
      if (!source->empty()) *static_cast<std::vector<std::string>*>(to) = std::move(*source);
      break;
    }
    case Kind::kOptionalText: TakeOptional<std::string>(to, from); break;
    case Kind::kOptionalInteger: TakeOptional<int64_t>(to, from); break;
    case Kind::kOptionalBool: TakeOptional<bool>(to, from); break;
    case Kind::kRecord: MergeRecord(*field.record, to, from); break;
    case Kind::kRecordList:
      // The element type is unknown here, so the description's own functions measure and move the
      // list.
      if (field.record->containers.list_size(from) > 0) field.record->containers.list_take(to, from);
      break;
    case Kind::kOptionalRecord:
      // Taken whole, unlike a plain nested record: fields the overrides leave out do not fall back
      // to the defaults.
      if (field.record->containers.optional_value(from) != nullptr)
        field.record->containers.optional_take(to, from);
      break;
  }
}

}  // namespace

void MergeRecord(const RecordDescription& record, void* defaults, void* overrides) {
  for (const FieldDescription& field : record.fields) {
    MergeField(field, field.member(defaults), field.member(overrides));
  }
}

void MergeInto(Config& defaults, Config&& overrides) {
  MergeRecord(ConfigDescription(), &defaults, &overrides);
}

}  // namespace zorvan::config

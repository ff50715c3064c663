/*
 * Builds one flat key table for each record reachable from the configuration root. The first
 * lookup walks all the descriptions and fills a static map; later ones only read it.
 */
#include "config/field_index.h"

#include <cstdlib>

namespace zorvan::config {
namespace {

using Indexes = std::unordered_map<const RecordDescription*, FieldIndex>;

void IndexAll(const RecordDescription& record, Indexes& indexes,
              FieldIndex (*build)(const RecordDescription&)) {
  // Ends the recursion for records that are shared or contain themselves, which is why the entry
  // is stored before descending.
  if (indexes.contains(&record)) return;
  indexes.emplace(&record, build(record));
  for (const FieldDescription& field : record.fields) {
    if (field.record != nullptr) IndexAll(*field.record, indexes, build);
  }
}

}  // namespace

void FieldIndex::Add(const RecordDescription& record, std::array<const FieldDescription*, 4> path,
                     uint8_t path_size) {
  for (const FieldDescription& field : record.fields) {
    if (field.embedded) {
      if (path_size == path.size()) std::abort();  // embedding deeper than any record here
      std::array<const FieldDescription*, 4> inner = path;
      inner[path_size] = &field;
      Add(*field.record, inner, static_cast<uint8_t>(path_size + 1));
      continue;
    }
    uint16_t id = static_cast<uint16_t>(fields_.size());
    fields_.push_back(KeyedField{&field, path, path_size, id});
    // With a duplicate key emplace keeps the first id, though the later field still stands in
    // fields_.
    by_key_.emplace(field.yaml_key, id);
  }
}

const FieldIndex& FieldIndex::Of(const RecordDescription& record) {
  static const Indexes indexes = [] {
    Indexes all;
    IndexAll(ConfigDescription(), all, [](const RecordDescription& r) {
      FieldIndex index;
      index.Add(r, {}, 0);
      return index;
    });
    return all;
  }();
  // Records are matched by address, so a copy of a description is not found and at() throws.
  return indexes.at(&record);
}

}  // namespace zorvan::config

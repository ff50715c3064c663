/*
 * Renders the record descriptions as Markdown in a breadth-first walk. KeyReferenceMarkdown keeps
 * the queue, AppendTable writes one table per queued record, and KindText puts links to other
 * records' tables into the rows. A record enters the queue once by name, so records that refer to
 * each other cannot keep the walk going.
 */
#include "config/key_reference.h"

#include <set>
#include <string_view>
#include <vector>

#include "config/record_description.h"

namespace zorvan::config {
namespace {

std::string Code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

// "[`Name`](#name)": a link to the record's own table.
std::string RecordLink(const RecordDescription& record) {
  std::string anchor;
  // Lower-cases ASCII letters, independent of the locale, to match the anchor Markdown renderers
  // derive from a heading: `Virtualhost` links to #virtualhost.
  for (char c : record.name) anchor += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return "[" + Code(record.name) + "](#" + anchor + ")";
}

std::string KindText(const FieldDescription& field) {
  std::string record = field.record != nullptr ? "record " + RecordLink(*field.record) : "";
  const std::string named = field.named_kind.empty() ? "" : " (" + Code(field.named_kind) + ")";
  switch (field.kind) {
    case Kind::kText: return "text" + named;
    case Kind::kInteger: return "integer";
    case Kind::kInt32: return "int32";
    case Kind::kBool: return "boolean";
    case Kind::kTextMap: return "text map";
    case Kind::kTextList: return "list of text";
    case Kind::kOptionalText: return "optional text" + named;
    case Kind::kOptionalInteger:
      return field.named_kind.empty() ? "optional integer" : "optional 64-bit integer";
    case Kind::kOptionalBool: return "optional boolean";
    case Kind::kRecord: return record;
    case Kind::kRecordList: return "list of " + record;
    case Kind::kOptionalRecord: return "optional " + record;
  }
  return {};
}

void AppendTable(const RecordDescription& record, std::string& out) {
  out += "#### " + Code(record.name) + "\n\n| YAML key | Kind | Template field |\n|---|---|---|\n";
  for (const FieldDescription& field : record.fields) {
    // An embedded record has no YAML key of its own, so its row links to the table that lists the
    // keys.
    if (field.embedded) {
      out += "| (the keys of " + RecordLink(*field.record) + ") | embedded " + Code(field.record->name) +
             " | " + Code("." + std::string(field.name)) + " or directly |\n";
      continue;
    }
    out += "| " + Code(field.yaml_key) + " | " + KindText(field) + " | " +
           Code("." + std::string(field.name)) + " |\n";
  }
  out += "\n";
}

}  // namespace

std::string KeyReferenceMarkdown() {
  std::string out;
  // Starts with the top record, so a field that refers back to it adds no second table.
  std::set<std::string_view> written = {ConfigDescription().name};
  std::vector<const RecordDescription*> pending = {&ConfigDescription()};
  // Walked by index because push_back may move the vector's elements; `record` refers to the
  // description itself and stays valid.
  for (size_t next = 0; next < pending.size(); ++next) {
    const RecordDescription& record = *pending[next];
    AppendTable(record, out);
    for (const FieldDescription& field : record.fields) {
      if (field.record != nullptr && written.insert(field.record->name).second)
        pending.push_back(field.record);
    }
  }
  return out;
}

}  // namespace zorvan::config

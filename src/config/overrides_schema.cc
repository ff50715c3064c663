/*
 * Writes a JSON Schema for the overrides file from the record descriptions. The top record's keys
 * go into the root of the schema, and other records are placed under "definitions" and referred to
 * by name. RecordSchema builds one object, AddProperties fills in its keys and FieldSchema
 * describes a single value, adding limits from kChecked. The ordered JSON type keeps insertion
 * order, so the output follows the order of the descriptions.
 */
#include "config/overrides_schema.h"

#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <vector>

#include "config/record_description.h"

namespace zorvan::config {
namespace {

using Json = nlohmann::ordered_json;

// What the templates' checks accept, where that is a fixed set of values.
struct Checked {
  // The record whose level the key appears at; for a key of an embedded record, that is the outer
  // record.
  std::string_view record;
  std::string_view key;
  std::string_view constraint;
  // Held as text for every constraint; FieldSchema turns it into a number where the schema needs
  // one.
  std::string_view value;
};
constexpr Checked kChecked[] = {
    // validateVersion
    {"Config", "revision", "pattern", "^[a-z0-9]([a-z0-9-]*[a-z0-9])?$"},
    // validateInstanceID: at most 63 bytes
    {"Config", "instanceID", "maxLength", "63"},
    // istioTLSProtocolVersion, in any letter case; empty means auto
    {"Virtualhost", "minTLSProtocolVersion", "pattern", "^([aA][uU][tT][oO]|1\\.[0-3])?$"},
    {"Virtualhost", "maxTLSProtocolVersion", "pattern", "^([aA][uU][tT][oO]|1\\.[0-3])?$"},
};

// Any scalar is text as written; null leaves the default.
Json Scalar() {
  // The library reads a brace list as an object when each element is a two-element list starting
  // with text, and otherwise as an array. The outer braces thus make an object and the inner ones
  // an array of type names.
  return Json{{"type", {"string", "number", "boolean", "null"}}};
}

// Decimals lose their fraction.
Json Number() {
  return Json{{"type", {"number", "null"}}};
}

// The reader's other spellings of true and false.
Json Boolean() {
  // A YAML reader that knows just true and false hands `yes` or `off` to the schema check as text,
  // so these spellings are listed as strings beside the boolean type.
  return Json{
      {"anyOf",
       {Json{{"type", {"boolean", "null"}}}, Json{{"enum",
                                                   {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON", "n", "N",
                                                    "no", "No", "NO", "off", "Off", "OFF"}}}}}};
}

Json Ref(const RecordDescription& record) {
  return Json{{"$ref", "#/definitions/" + std::string(record.name)}};
}

// Used for the description text alone; the types that are enforced come from FieldSchema.
std::string KindText(const FieldDescription& field) {
  const std::string record = field.record != nullptr ? std::string(field.record->name) : "";
  switch (field.kind) {
    case Kind::kText: return "text";
    case Kind::kInteger: return "integer";
    case Kind::kInt32: return "int32";
    case Kind::kBool: return "boolean";
    case Kind::kTextMap: return "text map";
    case Kind::kTextList: return "list of text";
    case Kind::kOptionalText: return "optional text";
    case Kind::kOptionalInteger: return "optional integer";
    case Kind::kOptionalBool: return "optional boolean";
    case Kind::kRecord: return "record " + record;
    case Kind::kRecordList: return "list of " + record;
    case Kind::kOptionalRecord: return "optional " + record;
  }
  return {};
}

Json FieldSchema(const RecordDescription& owner, const FieldDescription& field) {
  Json schema;
  switch (field.kind) {
    case Kind::kText:
    case Kind::kOptionalText: schema = Scalar(); break;
    case Kind::kInteger:
    case Kind::kInt32:
    case Kind::kOptionalInteger: schema = Number(); break;
    case Kind::kBool:
    case Kind::kOptionalBool: schema = Boolean(); break;
    case Kind::kTextMap:
      schema = Json{{"type", {"object", "null"}}, {"additionalProperties", Scalar()}};
      break;
    case Kind::kTextList: schema = Json{{"type", {"array", "null"}}, {"items", Scalar()}}; break;
    case Kind::kRecord:
    // Draft-07 ignores keywords that stand beside "$ref", and the description set below would be
    // one. Wrapping the reference in "allOf" keeps both in force.
    case Kind::kOptionalRecord: schema = Json{{"allOf", {Ref(*field.record)}}}; break;
    case Kind::kRecordList: schema = Json{{"type", {"array", "null"}}, {"items", Ref(*field.record)}}; break;
  }
  // Runs after the switch, which assigns the whole schema and would wipe out anything added
  // earlier. For `instanceID` in Config it adds "maxLength": 63 beside the scalar types. Both
  // keywords in the table apply to strings, so null remains accepted.
  for (const Checked& checked : kChecked) {
    if (checked.record != owner.name || checked.key != field.yaml_key) continue;
    if (checked.constraint == "maxLength") {
      // "maxLength" must be a JSON number; a pattern stays text.
      schema[std::string(checked.constraint)] = std::stoi(std::string(checked.value));
    } else {
      schema[std::string(checked.constraint)] = std::string(checked.value);
    }
  }
  schema["description"] = KindText(field) + "; template field ." + std::string(field.name);
  return schema;
}

// The keys of a record, those of its embedded records at its own level.
void AddProperties(const RecordDescription& owner, const RecordDescription& record, Json& properties) {
  for (const FieldDescription& field : record.fields) {
    if (field.embedded) {
      // Passes `owner` on unchanged, so the keys of an embedded record are looked up in kChecked
      // under the outer record's name.
      AddProperties(owner, *field.record, properties);
      continue;
    }
    properties[std::string(field.yaml_key)] = FieldSchema(owner, field);
  }
}

Json RecordSchema(const RecordDescription& record, bool top) {
  // An explicit object, so a record without fields gives {} and not null.
  Json properties = Json::object();
  AddProperties(record, record, properties);
  Json schema;
  // A nested record may be null in the file, but the file's top level has to be an object.
  schema["type"] = top ? Json("object") : Json({"object", "null"});
  schema["properties"] = std::move(properties);
  // Looks at the "properties" of this same object and nothing else. Embedded keys must therefore
  // be copied in by AddProperties; behind a reference they would be rejected as unknown.
  schema["additionalProperties"] = false;
  return schema;
}

}  // namespace

std::string OverridesJsonSchema() {
  const RecordDescription& top = ConfigDescription();
  Json schema;
  schema["$schema"] = "http://json-schema.org/draft-07/schema#";
  schema["$id"] = "https://zorvan.io/schemas/zorvanctl/overrides.schema.json";
  schema["title"] = "zorvanctl overrides file";
  schema["description"] =
      "The overrides file of zorvanctl: its keys lie over config/values.yaml. Written from the record "
      "description by zorvanctl schema.";
  const Json body = RecordSchema(top, /*top=*/true);
  // Adds type, properties and additionalProperties after the header keys, which stay first in the
  // output.
  schema.update(body);
  Json definitions = Json::object();
  // The top record is not entered in advance: a field that held it would refer to its definition,
  // so the walk would have to write one.
  std::set<std::string_view> written;
  std::vector<const RecordDescription*> pending;
  // Queues the records that references can name. The keys of an embedded record are written in
  // place, so the function looks through it and queues the records its fields hold.
  const auto reach = [&](const RecordDescription& record) {
    for (const FieldDescription& field : record.fields) {
      if (field.record != nullptr && !field.embedded && written.insert(field.record->name).second)
        pending.push_back(field.record);
      if (field.embedded) {
        for (const FieldDescription& inner : field.record->fields) {
          if (inner.record != nullptr && written.insert(inner.record->name).second)
            pending.push_back(inner.record);
        }
      }
    }
  };
  reach(top);
  // reach() appends to pending while it is walked, so no iterator would last.
  for (size_t next = 0; next < pending.size(); ++next) {  // NOLINT(modernize-loop-convert)
    definitions[std::string(pending[next]->name)] = RecordSchema(*pending[next], /*top=*/false);
    // Passes the description itself, not the vector's element, so the reference survives when
    // pending grows.
    reach(*pending[next]);
  }
  schema["definitions"] = std::move(definitions);
  return schema.dump(2) + "\n";
}

}  // namespace zorvan::config

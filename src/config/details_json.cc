/*
 * Writes a described struct as a JSON object by walking its field descriptions, so the typed
 * overloads only look up a description and pass the object on untyped. One switch decides whether
 * a field is empty and a second writes its value; a kind must be handled in both to reach the
 * output. Text is appended, so what the caller's string already holds stays.
 */
#include "config/details_json.h"

#include <cstdint>
#include <vector>

#include "text/json_string.h"

namespace zorvan::config {
namespace {

bool IsEmpty(const FieldDescription& field, const void* object) {
  switch (field.kind) {
    case Kind::kText: return field.Of<std::string>(object)->empty();
    case Kind::kInteger: return *field.Of<int64_t>(object) == 0;
    case Kind::kInt32: return *field.Of<int32_t>(object) == 0;
    case Kind::kBool: return !*field.Of<bool>(object);
    case Kind::kTextList: return field.Of<std::vector<std::string>>(object)->empty();
    default: return true;  // not written
  }
}

}  // namespace

void AppendRecordJson(std::string& out, const RecordDescription& record, const void* object) {
  out += '{';
  bool first = true;
  for (const FieldDescription& field : record.fields) {
    if (IsEmpty(field, object)) continue;
    if (!first) out += ',';
    // Cleared only once a field is really written, so skipped leading fields leave no stray comma.
    first = false;
    text::AppendJsonString(out, field.yaml_key);
    out += ':';
    switch (field.kind) {
      case Kind::kText: text::AppendJsonString(out, *field.Of<std::string>(object)); break;
      case Kind::kInteger: out += std::to_string(*field.Of<int64_t>(object)); break;
      case Kind::kInt32: out += std::to_string(*field.Of<int32_t>(object)); break;
      // IsEmpty has already dropped false, so true is the only value that gets here.
      case Kind::kBool: out += "true"; break;
      case Kind::kTextList: {
        out += '[';
        bool first_entry = true;
        // Empty entries are kept; only a list without entries is omitted. A list of "" and "a"
        // gives ["","a"].
        for (const std::string& entry : *field.Of<std::vector<std::string>>(object)) {
          if (!first_entry) out += ',';
          first_entry = false;
          text::AppendJsonString(out, entry);
        }
        out += ']';
        break;
      }
      default: break;
    }
  }
  out += '}';
}

void AppendJson(std::string& out, const LoggingDetails& details) {
  AppendRecordJson(out, *FindDescription("LoggingDetails"), &details);
}

void AppendJson(std::string& out, const TCPDumpDetails& details) {
  AppendRecordJson(out, *FindDescription("TCPDumpDetails"), &details);
}

void AppendJson(std::string& out, const ThreadDumpDetails& details) {
  AppendRecordJson(out, *FindDescription("ThreadDumpDetails"), &details);
}

}  // namespace zorvan::config

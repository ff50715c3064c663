#include "render/diagnostic_config.h"

#include "config/record_description.h"
#include "render/base64.h"
#include "render/json_text.h"

namespace zorvan::render {
namespace {

constexpr std::string_view kDetailsKey = "conf_com.zorvan.diagnostics.details";

void AppendKey(std::string_view key, bool& first, std::string& out) {
  if (!first) out += ',';
  first = false;
  AppendJsonString(key, out);
  out += ':';
}

void AppendTextList(const std::vector<std::string>& list, std::string& out) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(list[i], out);
  }
  out += ']';
}

// A detail record as a JSON object keyed like its YAML form, empty and zero
// members left out.
void AppendDetailRecord(std::string_view record_name, const void* record, std::string& out) {
  out += '{';
  bool first = true;
  const config::RecordDescription* description = config::FindDescription(record_name);
  for (const config::FieldDescription& field : description->fields) {
    switch (field.kind) {
      case config::Kind::kText: {
        const auto& text = *field.Of<std::string>(record);
        if (text.empty()) break;
        AppendKey(field.yaml_key, first, out);
        AppendJsonString(text, out);
        break;
      }
      case config::Kind::kInteger: {
        const int64_t number = *field.Of<int64_t>(record);
        if (number == 0) break;
        AppendKey(field.yaml_key, first, out);
        out += std::to_string(number);
        break;
      }
      case config::Kind::kTextList: {
        const auto& list = *field.Of<std::vector<std::string>>(record);
        if (list.empty()) break;
        AppendKey(field.yaml_key, first, out);
        AppendTextList(list, out);
        break;
      }
      default:
        // The detail records hold only texts, integers and text lists.
        break;
    }
  }
  out += '}';
}

}  // namespace

std::string DiagnosticConfigJson(const config::Config& config) {
  const config::Diagnostic& diagnostic = config.Diagnostic;
  std::string json = "{";
  bool first = true;
  AppendKey("org", first, json);
  AppendJsonString(config.Org, json);
  AppendKey("region", first, json);
  AppendJsonString(config.Cumora.Region, json);
  AppendKey("namespace", first, json);
  AppendJsonString(diagnostic.Namespace.empty() ? config.Namespace : diagnostic.Namespace, json);
  if (!diagnostic.PodNames.empty()) {
    AppendKey("podNames", first, json);
    AppendTextList(diagnostic.PodNames, json);
  }
  if (!diagnostic.Container.empty()) {
    AppendKey("container", first, json);
    AppendJsonString(diagnostic.Container, json);
  }
  AppendKey("operation", first, json);
  AppendJsonString(diagnostic.Operation, json);
  AppendKey("loggingDetails", first, json);
  AppendDetailRecord("LoggingDetails", &diagnostic.LoggingDetails, json);
  if (!diagnostic.Bucket.empty()) {
    AppendKey("bucket", first, json);
    AppendJsonString(diagnostic.Bucket, json);
  }
  AppendKey("tcpDumpDetails", first, json);
  AppendDetailRecord("TCPDumpDetails", &diagnostic.TCPDumpDetails, json);
  AppendKey("threadDumpDetails", first, json);
  AppendDetailRecord("ThreadDumpDetails", &diagnostic.ThreadDumpDetails, json);
  json += '}';
  return json;
}

Result<std::string> getDiagnosticConfig(const config::Config& config) {
  std::string properties(kDetailsKey);
  properties += '=';
  properties += DiagnosticConfigJson(config);
  properties += '\n';
  // std::map keeps the keys sorted, so manifests come out the same every run.
  for (const auto& [key, value] : config.Diagnostic.CwcAppend) {
    properties += key;
    properties += '=';
    properties += value;
    properties += '\n';
  }
  return Base64Encode(properties);
}

}  // namespace zorvan::render

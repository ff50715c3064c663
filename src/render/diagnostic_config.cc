/*
 * Builds the properties text of the diagnostic collector: one line whose value is a compact JSON
 * object, then the extra properties as KEY=VALUE lines, all encoded as Base64. The JSON is put
 * together member by member in a fixed order, so equal settings give equal bytes. Pod names,
 * container and bucket are left out when empty; the other members are written even when they hold
 * nothing.
 */
#include "render/diagnostic_config.h"

#include "config/details_json.h"
#include "text/base64.h"
#include "text/json_string.h"

namespace zorvan::render {
namespace {

constexpr std::string_view kDetailsKey = "conf_com.zorvan.diagnostics.details";

// One flag serves all members of an object: the comma goes before each key but the first, so a
// skipped member leaves no stray separator. The caller must append exactly one value after each
// call.
void AppendKey(std::string_view key, bool& first, std::string& out) {
  if (!first) out += ',';
  first = false;
  text::AppendJsonString(out, key);
  out += ':';
}

void AppendTextList(const std::vector<std::string>& list, std::string& out) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    text::AppendJsonString(out, list[i]);
  }
  out += ']';
}

}  // namespace

std::string DiagnosticConfigJson(const config::Config& config) {
  const config::Diagnostic& diagnostic = config.Diagnostic;
  std::string json = "{";
  bool first = true;
  AppendKey("org", first, json);
  text::AppendJsonString(json, config.Org);
  AppendKey("region", first, json);
  text::AppendJsonString(json, config.Cumora.Region);
  AppendKey("namespace", first, json);
  // An empty diagnostic namespace falls back to the configuration's own.
  text::AppendJsonString(json, diagnostic.Namespace.empty() ? config.Namespace : diagnostic.Namespace);
  if (!diagnostic.PodNames.empty()) {
    AppendKey("podNames", first, json);
    AppendTextList(diagnostic.PodNames, json);
  }
  if (!diagnostic.Container.empty()) {
    AppendKey("container", first, json);
    text::AppendJsonString(json, diagnostic.Container);
  }
  AppendKey("operation", first, json);
  text::AppendJsonString(json, diagnostic.Operation);
  AppendKey("loggingDetails", first, json);
  config::AppendJson(json, diagnostic.LoggingDetails);
  if (!diagnostic.Bucket.empty()) {
    AppendKey("bucket", first, json);
    text::AppendJsonString(json, diagnostic.Bucket);
  }
  AppendKey("tcpDumpDetails", first, json);
  config::AppendJson(json, diagnostic.TCPDumpDetails);
  AppendKey("threadDumpDetails", first, json);
  config::AppendJson(json, diagnostic.ThreadDumpDetails);
  json += '}';
  return json;
}

// Line breaks in JSON strings are escaped by AppendJsonString, which keeps the settings on one
// line of the properties text.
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
  return text::Base64Encode(properties);
}

}  // namespace zorvan::render

/*
 * Writes the outcome of a readiness check as a JSON document, built by hand to control its line
 * breaks; values go through AppendJsonString for quoting.
 */
#include <string>

#include "operations/steps.h"
#include "text/json_string.h"

namespace zorvan::operations {
namespace {

// Starts with a comma, so it can only follow a first member. The name is written unescaped and
// must be a plain key.
void AppendMember(std::string& out, std::string_view name, std::string_view value) {
  out += ", \"";
  out += name;
  out += "\": ";
  text::AppendJsonString(out, value);
}

}  // namespace

// One line per check, so that the document reads well and diffs well.
std::string ReadinessDocument(const cluster::Readiness& found) {
  std::string out = "{\n  \"ready\": ";
  out += found.status.ok() ? "true" : "false";
  out += ",\n  \"checks\": [";
  bool first = true;
  for (const cluster::Checked& checked : found.checked) {
    out += first ? "\n    {\"kind\": " : ",\n    {\"kind\": ";
    first = false;
    text::AppendJsonString(out, checked.kind);
    AppendMember(out, "namespace", checked.namespace_name);
    AppendMember(out, "name", checked.name);
    out += ", \"ready\": ";
    out += checked.ready ? "true" : "false";
    AppendMember(out, "state", checked.state);
    AppendMember(out, "reason", checked.reason);
    out += '}';
  }
  // Without any checks the bracket closes on the same line, giving "checks": [].
  out += first ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace zorvan::operations

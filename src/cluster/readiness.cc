#include "cluster/readiness.h"

#include <optional>
#include <string>
#include <vector>

#include "cluster/json_read.h"
#include "cluster/process.h"
#include "cluster/queries.h"
#include "log/logger.h"
#include "log/output.h"
#include "text/json_string.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

struct NotReadyEntry {
  const Pod* pod;
  const PodCondition* condition;
};

std::string EntriesAsJson(const std::vector<NotReadyEntry>& entries) {
  std::string out = "[";
  for (const NotReadyEntry& entry : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"namespace\":";
    text::AppendJsonString(out, entry.pod->namespace_name);
    out += ",\"pod\":";
    text::AppendJsonString(out, entry.pod->name);
    out += ",\"reason\":";
    text::AppendJsonString(out, entry.condition->reason);
    out += ",\"status\":";
    text::AppendJsonString(out, entry.condition->status);
    out += '}';
  }
  out += ']';
  return out;
}

// Names and statuses never need escaping, but a reason is free text and must
// not be able to break the document.
void AppendXmlAttribute(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

std::string JunitDocument(size_t tests, const std::vector<NotReadyEntry>& entries) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite tests=\"";
  out += std::to_string(tests);
  out += "\" failures=\"";
  out += std::to_string(entries.size());
  out += "\" name=\"velm-internal/zorvan-mivra-setup\">";
  for (const NotReadyEntry& entry : entries) {
    out += "<testcase classname=\"";
    AppendXmlAttribute(out, entry.pod->namespace_name);
    out += "\" name=\"";
    AppendXmlAttribute(out, entry.pod->name);
    out += "\" status=\"";
    AppendXmlAttribute(out, entry.condition->status);
    out += "\"><error message=\"";
    AppendXmlAttribute(out, entry.condition->reason);
    out += "\"/></testcase>";
  }
  out += "</testsuite></testsuites>";
  return out;
}

bool IsNotReady(const PodCondition& condition) {
  return condition.type == "ContainersReady" && condition.status != "True" &&
         !(condition.status == "False" && condition.reason == "PodCompleted");
}

// The verdict from a resource's `status.conditions`: running once an
// "Available" condition holds, after any number of "Progressing" ones.
bool ConditionsSayRunning(const json& conditions, std::string_view kind, std::string_view namespace_name,
                          std::string_view name) {
  if (!conditions.is_array()) return false;
  for (const json& condition : conditions) {
    // A condition without a text type and status cannot show availability.
    const std::string* type = Text(Member(condition, "type"));
    const std::string* status = Text(Member(condition, "status"));
    if (type == nullptr || status == nullptr) return false;
    if (*type == "Progressing" && *status == "True") continue;
    if (*type == "Available" && *status == "True") {
      log::Debug("kubectl -n ", namespace_name, " get ", kind, "/", name, ", status: ", *type);
      return true;
    }
    return false;
  }
  return false;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The verdict of IsRunning, or nothing when the resource does not exist.
// Only kubectl's output stream is read: warnings go to its error stream.
Result<std::optional<bool>> RunningIfInstalled(std::string_view kind, std::string_view namespace_name,
                                               std::string_view name) {
  CapturedRun run = RunCapturing({"kubectl", "get", std::string(kind), "-n", std::string(namespace_name),
                                  std::string(name), "-o", "json", "--ignore-not-found"});
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err)
        .Wrap("error executing 'kubectl -n " + std::string(namespace_name) + " get " + std::string(kind) +
              " " + std::string(name) + "' command: ");
  }
  if (run.out.empty()) return std::optional<bool>();
  Result<json> parsed = ParseJson(run.out);
  if (!parsed.ok()) return parsed.error().Wrap("unable to parse kubectl json output: ");
  const json& resource = *parsed;
  if (resource.is_null() || (resource.is_object() && resource.empty())) return std::optional<bool>(true);
  if (!resource.is_object()) return Error("unable to parse kubectl json output: expected a JSON object");

  const json* status = Member(resource, "status");
  if (status == nullptr || !status->is_object()) return std::optional<bool>(false);
  if (const std::string* state = Text(Member(*status, "state"))) {
    log::Debug("kubectl -n ", namespace_name, " get ", kind, "/", name, ", status: ", *state);
    const std::string lowered = Lower(*state);
    return std::optional<bool>(lowered == "running" || lowered == "complete");
  }
  const json* conditions = Member(*status, "conditions");
  return std::optional<bool>(conditions != nullptr &&
                             ConditionsSayRunning(*conditions, kind, namespace_name, name));
}

Status CheckReady(std::string_view kind, std::string_view namespace_name, std::string_view name,
                  std::string_view not_running_message) {
  Result<bool> running = IsRunning(kind, namespace_name, name);
  if (!running.ok()) return running.error().Wrap("ready check failed: ");
  if (!*running) return Error(std::string(not_running_message));
  return Ok();
}

}  // namespace

Status KubectlCheckReady(std::string_view namespace_name, std::string_view format) {
  std::vector<Pod> pods;
  for (std::string_view name : {std::string_view("cert-manager"), std::string_view("istio-system"),
                                std::string_view("zorvan-system"), namespace_name}) {
    Result<std::vector<Pod>> listed = KubectlGetPods(name);
    if (!listed.ok()) {
      return listed.error().Wrap("unable to check the pods of namespace " + std::string(name) + ": ");
    }
    for (Pod& pod : *listed) pods.push_back(std::move(pod));
  }

  std::vector<NotReadyEntry> entries;
  for (const Pod& pod : pods) {
    for (const PodCondition& condition : pod.conditions) {
      if (IsNotReady(condition)) entries.push_back({&pod, &condition});
    }
  }

  if (format == "junit") {
    log::WriteStderr(JunitDocument(pods.size(), entries));
    return Ok();
  }
  if (!entries.empty()) return Error("one or more pods is not ready: " + EntriesAsJson(entries));
  return Ok();
}

Result<bool> IsRunning(std::string_view kind, std::string_view namespace_name, std::string_view name) {
  Result<std::optional<bool>> running = RunningIfInstalled(kind, namespace_name, name);
  if (!running.ok()) return running.error();
  return running->value_or(true);
}

// Unlike the components, the controller is never left out on purpose:
// without it nothing is installed.
Status CheckReadyController() {
  Result<std::optional<bool>> running =
      RunningIfInstalled("deployment", "zorvan-system", "zorvan-controller-manager");
  if (!running.ok()) return running.error().Wrap("ready check failed: ");
  if (!running->has_value()) {
    return Error("ready check failed: zorvan-controller-manager is not installed in namespace zorvan-system");
  }
  if (!**running) return Error("ready check failed: zorvan-controller-manager is not running");
  return Ok();
}

Status CheckReadyDatastore(std::string_view namespace_name) {
  return CheckReady("zorvandatastore", namespace_name, "default",
                    "ready check failed: zorvandatastore default is not running");
}

Status CheckReadyTelemetry(std::string_view namespace_name) {
  return CheckReady("zorvantelemetry", namespace_name, "zorvan-telemetry",
                    "ready check failed: zorvantelemetry zorvan-telemetry is not running");
}

Status CheckReadyRedis(std::string_view namespace_name) {
  return CheckReady("zorvanredis", namespace_name, "default",
                    "ready check failed: zorvanredis default is not running");
}

Status CheckReadyOrg(std::string_view namespace_name, std::string_view name) {
  return CheckReady("zorvanorganization", namespace_name, name,
                    "ready check failed: zorvanorganization " + std::string(name) + " is not running");
}

Status CheckReadyEnv(std::string_view namespace_name, std::string_view name) {
  return CheckReady("zorvanenvironment", namespace_name, name,
                    "ready check failed: zorvanenvironment " + std::string(name) + " is not running");
}

}  // namespace zorvan::cluster

#include "cluster/readiness.h"

#include <optional>
#include <string>
#include <vector>

#include "cluster/json_read.h"
#include "cluster/pod_list_reader.h"
#include "cluster/process.h"
#include "cluster/queries.h"
#include "log/logger.h"
#include "log/output.h"
#include "text/json_string.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

struct NotReadyEntry {
  std::string namespace_name;
  std::string pod;
  std::string reason;
  std::string status;
};

std::string EntriesAsJson(const std::vector<NotReadyEntry>& entries) {
  std::string out = "[";
  for (const NotReadyEntry& entry : entries) {
    if (out.size() > 1) out += ',';
    out += "{\"namespace\":";
    text::AppendJsonString(out, entry.namespace_name);
    out += ",\"pod\":";
    text::AppendJsonString(out, entry.pod);
    out += ",\"reason\":";
    text::AppendJsonString(out, entry.reason);
    out += ",\"status\":";
    text::AppendJsonString(out, entry.status);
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
    AppendXmlAttribute(out, entry.namespace_name);
    out += "\" name=\"";
    AppendXmlAttribute(out, entry.pod);
    out += "\" status=\"";
    AppendXmlAttribute(out, entry.status);
    out += "\"><error message=\"";
    AppendXmlAttribute(out, entry.reason);
    out += "\"/></testcase>";
  }
  out += "</testsuite></testsuites>";
  return out;
}

bool IsNotReady(const PodCondition& condition) {
  return condition.type == "ContainersReady" && condition.status != "True" &&
         !(condition.status == "False" && condition.reason == "PodCompleted");
}

// A pod whose containers were never reported on (one that waits to be
// scheduled, or has no conditions yet) is not ready either, unless it has
// finished its work. The entry tells why, as far as the pod's conditions say.
std::optional<NotReadyEntry> NeverReported(const Pod& pod) {
  const std::string* reason = nullptr;
  for (const PodCondition& condition : pod.conditions) {
    if (condition.type == "ContainersReady" || condition.reason == "PodCompleted") return std::nullopt;
    if (reason == nullptr && condition.status != "True" && !condition.reason.empty())
      reason = &condition.reason;
  }
  return NotReadyEntry{pod.namespace_name, pod.name, reason ? *reason : "NoContainersReadyCondition",
                       "Unknown"};
}

// Why a pod's containers are not ready, as its condition says.
std::string PodReason(const NotReadyEntry& entry) {
  std::string reason = "ContainersReady: " + entry.status;
  if (!entry.reason.empty()) reason += ", " + entry.reason;
  return reason;
}

bool Completed(const Pod& pod) {
  for (const PodCondition& condition : pod.conditions) {
    if (condition.reason == "PodCompleted") return true;
  }
  return false;
}

// Keeps of the pods only their number and the entries that are not ready,
// so that the report's memory does not grow with the pod list; and, when
// given a list for them, what it found of every pod. A namespace that must
// hold pods and holds none makes an entry (and a test) of its own.
class ReadinessTally : public PodSink {
 public:
  explicit ReadinessTally(std::vector<Checked>* every = nullptr) : every_(every) {}

  // Marks where the pods of the next namespace begin.
  void StartNamespace() {
    namespace_pods_ = pods_;
    namespace_entries_ = entries_.size();
    if (every_ != nullptr) namespace_checked_ = every_->size();
  }
  // After the namespace's pods were all read.
  void FinishNamespace(std::string_view name, bool must_hold_pods) {
    if (!must_hold_pods || pods_ != namespace_pods_) return;
    ++empty_namespaces_;
    entries_.push_back({std::string(name), "", "NoPods", "False"});
    if (every_ != nullptr) {
      every_->push_back({"namespace", std::string(name), std::string(name), false, "no pods", "none found"});
    }
  }
  // When the namespace's pods cannot be read: none of them counts.
  void FailNamespace(std::string_view name, std::string_view reason) {
    Restart();
    if (every_ != nullptr) {
      every_->push_back(
          {"namespace", std::string(name), std::string(name), false, "unknown", std::string(reason)});
    }
  }
  void Restart() override {
    pods_ = namespace_pods_;
    entries_.resize(namespace_entries_);
    if (every_ != nullptr) every_->resize(namespace_checked_);
  }
  void Add(Pod pod) override {
    ++pods_;
    const size_t first_entry = entries_.size();
    if (std::optional<NotReadyEntry> entry = NeverReported(pod)) {
      entries_.push_back(std::move(*entry));
    } else {
      for (PodCondition& condition : pod.conditions) {
        if (!IsNotReady(condition)) continue;
        entries_.push_back(
            {pod.namespace_name, pod.name, std::move(condition.reason), std::move(condition.status)});
      }
    }
    if (every_ == nullptr) return;
    Checked checked{"pod", pod.namespace_name, pod.name, true, "ready", ""};
    if (entries_.size() > first_entry) {
      checked.ready = false;
      checked.state = "not ready";
      checked.reason = PodReason(entries_[first_entry]);
    } else if (Completed(pod)) {
      checked.state = "completed";
    }
    every_->push_back(std::move(checked));
  }

  size_t tests() const { return pods_ + empty_namespaces_; }
  const std::vector<NotReadyEntry>& entries() const { return entries_; }

 private:
  size_t pods_ = 0;
  size_t empty_namespaces_ = 0;
  std::vector<NotReadyEntry> entries_;
  std::vector<Checked>* every_;
  size_t namespace_pods_ = 0;
  size_t namespace_entries_ = 0;
  size_t namespace_checked_ = 0;
};

// The verdict from a resource's `status.conditions`: running once an
// "Available" condition holds, after any number of "Progressing" ones. When
// not running, `reason` tells the condition that decided it.
bool ConditionsSayRunning(const json& conditions, std::string_view kind, std::string_view namespace_name,
                          std::string_view name, std::string& reason) {
  reason = "not available";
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
    reason = *type + ": " + *status;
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

struct ResourceState {
  bool installed = true;
  bool running = true;
  std::string reason;  // why it is not running
};

// What the status of one resource says; a resource that does not exist is
// not installed, and an answer that holds no object (`{}`, `null`) is not
// running. Only kubectl's output stream is read: warnings go to its error
// stream.
Result<ResourceState> ReadState(const Connection& connection, std::string_view kind,
                                std::string_view namespace_name, std::string_view name) {
  std::vector<std::string> argv = QueryCommand(connection);
  argv.insert(argv.end(), {"get", std::string(kind), "-n", std::string(namespace_name), std::string(name),
                           "-o", "json", "--ignore-not-found"});
  CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err)
        .Wrap("error executing 'kubectl -n " + std::string(namespace_name) + " get " + std::string(kind) +
              " " + std::string(name) + "' command: ");
  }
  if (run.out.empty()) return ResourceState{false, false, "not installed"};
  Result<json> parsed = ParseJson(run.out);
  if (!parsed.ok()) return parsed.error().Wrap("unable to parse kubectl json output: ");
  const json& resource = *parsed;
  if (resource.is_null() || (resource.is_object() && resource.empty())) {
    return ResourceState{true, false, "empty answer"};
  }
  if (!resource.is_object()) return Error("unable to parse kubectl json output: expected a JSON object");

  const json* status = Member(resource, "status");
  if (status == nullptr || !status->is_object()) return ResourceState{true, false, "no status yet"};
  if (const std::string* state = Text(Member(*status, "state"))) {
    log::Debug("kubectl -n ", namespace_name, " get ", kind, "/", name, ", status: ", *state);
    const std::string lowered = Lower(*state);
    return ResourceState{true, lowered == "running" || lowered == "complete", "state: " + *state};
  }
  ResourceState verdict;
  const json* conditions = Member(*status, "conditions");
  verdict.running =
      conditions != nullptr && ConditionsSayRunning(*conditions, kind, namespace_name, name, verdict.reason);
  if (conditions == nullptr) verdict.reason = "no state yet";
  return verdict;
}

// A check of one resource, which `subject` names in the messages: "ready
// check failed: <cause>" when its state cannot be read, "<subject> is not
// installed in namespace <ns>" when it does not exist, "<subject> is not
// running" when it is not running.
Readiness CheckReady(const Connection& connection, std::string_view kind, std::string_view namespace_name,
                     std::string_view name, std::string_view subject) {
  const Result<ResourceState> state = ReadState(connection, kind, namespace_name, name);
  Pending pending{std::string(kind), std::string(name), ""};
  Checked checked{std::string(kind), std::string(namespace_name), std::string(name), false, "unknown", ""};
  if (!state.ok()) {
    pending.reason = checked.reason = state.error().message();
    return {state.error().Wrap("ready check failed: "), std::move(pending), {std::move(checked)}};
  }
  if (state->running) {
    checked.ready = true;
    checked.state = "running";
    return {Ok(), {}, {std::move(checked)}};
  }
  pending.reason = checked.reason = state->reason;
  checked.state = state->installed ? "not running" : "not installed";
  std::string message = "ready check failed: " + std::string(subject);
  message +=
      state->installed ? " is not running" : " is not installed in namespace " + std::string(namespace_name);
  return {Error(std::move(message)), std::move(pending), {std::move(checked)}};
}

// Why a pod's containers are not ready, as its condition says.
Pending PendingPod(const NotReadyEntry& entry) {
  if (entry.pod.empty()) return {"pods", "in namespace " + entry.namespace_name, "none found"};
  return {"pod", entry.namespace_name + "/" + entry.pod, PodReason(entry)};
}

// Reads the pods of the four namespaces into the tally; fails with the
// first namespace whose pods cannot be listed.
Readiness GatherPods(const Connection& connection, std::string_view namespace_name, ReadinessTally& tally) {
  struct Gathered {
    std::string_view name;
    bool must_hold_pods;  // the runtime's own
  };
  for (const Gathered namespace_to_read : {Gathered{"cert-manager", false}, Gathered{"istio-system", false},
                                           Gathered{"zorvan-system", true}, Gathered{namespace_name, true}}) {
    const std::string_view name = namespace_to_read.name;
    tally.StartNamespace();
    if (Status read = KubectlReadPods(connection, name, tally); !read.ok()) {
      tally.FailNamespace(name, read.error().message());
      Error failure = read.error().Wrap("unable to check the pods of namespace " + std::string(name) + ": ");
      return {failure, {"pods", "in namespace " + std::string(name), read.error().message()}, {}};
    }
    tally.FinishNamespace(name, namespace_to_read.must_hold_pods);
  }
  return {Ok(), {}, {}};
}

Readiness PlainVerdict(const ReadinessTally& tally) {
  if (tally.entries().empty()) return {Ok(), {}, {}};
  return {Error("one or more pods is not ready: " + EntriesAsJson(tally.entries())),
          PendingPod(tally.entries().front()),
          {}};
}

}  // namespace

Readiness KubectlCheckReady(const Connection& connection, std::string_view namespace_name,
                            std::string_view format) {
  ReadinessTally tally;
  if (Readiness gathered = GatherPods(connection, namespace_name, tally); !gathered.status) return gathered;
  if (format == "junit") {
    log::WriteStderr(JunitDocument(tally.tests(), tally.entries()));
    return {Ok(), {}, {}};
  }
  return PlainVerdict(tally);
}

Readiness KubectlPodStates(const Connection& connection, std::string_view namespace_name) {
  std::vector<Checked> every;
  ReadinessTally tally(&every);
  Readiness verdict = GatherPods(connection, namespace_name, tally);
  if (verdict.status) verdict = PlainVerdict(tally);
  verdict.checked = std::move(every);
  return verdict;
}

Result<bool> IsRunning(const Connection& connection, std::string_view kind, std::string_view namespace_name,
                       std::string_view name) {
  Result<ResourceState> state = ReadState(connection, kind, namespace_name, name);
  if (!state.ok()) return state.error();
  return state->running;
}

Readiness CheckReadyController(const Connection& connection) {
  return CheckReady(connection, "deployment", "zorvan-system", "zorvan-controller-manager",
                    "zorvan-controller-manager");
}

Readiness CheckReadyDatastore(const Connection& connection, std::string_view namespace_name) {
  return CheckReady(connection, "zorvandatastore", namespace_name, "default", "zorvandatastore default");
}

Readiness CheckReadyTelemetry(const Connection& connection, std::string_view namespace_name) {
  return CheckReady(connection, "zorvantelemetry", namespace_name, "zorvan-telemetry",
                    "zorvantelemetry zorvan-telemetry");
}

Readiness CheckReadyRedis(const Connection& connection, std::string_view namespace_name) {
  return CheckReady(connection, "zorvanredis", namespace_name, "default", "zorvanredis default");
}

Readiness CheckReadyOrg(const Connection& connection, std::string_view namespace_name,
                        std::string_view name) {
  return CheckReady(connection, "zorvanorganization", namespace_name, name,
                    "zorvanorganization " + std::string(name));
}

Readiness CheckReadyEnv(const Connection& connection, std::string_view namespace_name,
                        std::string_view name) {
  return CheckReady(connection, "zorvanenvironment", namespace_name, name,
                    "zorvanenvironment " + std::string(name));
}

}  // namespace zorvan::cluster

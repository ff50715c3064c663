/*
 * Asks kubectl about namespaces, pods, deployments and other resources, and deletes resources. A
 * query builds its argument vector from the connection, runs it under the connection's limit and
 * looks at the run's outcome before it trusts any JSON. Pods are read from the stream while
 * kubectl still writes, whereas the other lists are captured whole and go through RunAndParse.
 * Error texts get a prefix that tells a failed command from an unreadable reply. Deletion has no
 * time limit and lets kubectl's output through.
 */
#include "cluster/queries.h"

#include <initializer_list>

#include "cluster/json_read.h"
#include "cluster/pod_list_reader.h"
#include "cluster/process.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

std::string KindOf(const json& value) {
  return KindName(value.type());
}

// Typed reading of a kubectl list: members that are absent or null read as
// empty; members of the wrong type fail the whole list. `path` names the
// value in errors.
Status ExpectObject(const json& value, const std::string& path) {
  if (value.is_object() || value.is_null()) return Ok();
  return Error(path + ": expected an object, got " + KindOf(value));
}

// When the member is absent or null `out` keeps its old value, so callers pass in an empty string.
// A number as the name of the first item gives "items[0].metadata.name: expected a string, got a
// number".
Status ReadTextMember(const json& object, const char* key, const std::string& path, std::string& out) {
  const json* member = Member(object, key);
  if (member == nullptr || member->is_null()) return Ok();
  if (!member->is_string()) return Error(path + "." + key + ": expected a string, got " + KindOf(*member));
  out = member->get<std::string>();
  return Ok();
}

// The list member `key`; null when it is absent or null.
Result<const json*> ReadListMember(const json& object, const char* key, const std::string& path) {
  const json* member = Member(object, key);
  // A Result that holds a null pointer means that there is no list, which is not an error. Callers
  // check ok() first and then for null before they follow the pointer.
  if (member == nullptr || member->is_null()) return static_cast<const json*>(nullptr);
  if (!member->is_array()) return Error(path + "." + key + ": expected a list, got " + KindOf(*member));
  return member;
}

// Runs `kubectl get <words...> -o json`. Only the output stream is JSON:
// kubectl writes warnings to its error stream.
Result<json> RunAndParse(const Connection& connection, std::initializer_list<std::string_view> words,
                         std::string_view failure_context, const ListMembers& kept) {
  std::vector<std::string> argv = QueryCommand(connection);
  argv.emplace_back("get");
  argv.insert(argv.end(), words.begin(), words.end());
  argv.emplace_back("-o");
  argv.emplace_back("json");
  CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  // The outcome comes first: a failed run may leave half a document, and its parse error would
  // hide the real cause.
  if (run.outcome) return QueryFailure(*run.outcome, run.err).Wrap(failure_context);
  Result<json> parsed = ParseJsonList(run.out, kept);
  if (!parsed.ok()) return parsed.error().Wrap("unable to parse kubectl json output: ");
  return parsed;
}

Result<std::vector<std::string>> ReadDeploymentNames(const json& list) {
  std::vector<std::string> names;
  if (Status ok = ExpectObject(list, "deployment list"); !ok.ok()) return ok.error();
  Result<const json*> items = ReadListMember(list, "items", "deployment list");
  if (!items.ok()) return items.error();
  if (*items == nullptr) return names;
  names.reserve((*items)->size());
  for (size_t i = 0; i < (*items)->size(); ++i) {
    const json& item = (**items)[i];
    const std::string path = "items[" + std::to_string(i) + "]";
    std::string name;
    if (Status ok = ExpectObject(item, path); !ok.ok()) return ok.error();
    if (const json* metadata = Member(item, "metadata"); metadata != nullptr) {
      Status ok = ExpectObject(*metadata, path + ".metadata");
      // The name is read only if metadata passed its check, so the first error is the one
      // reported.
      if (ok.ok()) ok = ReadTextMember(*metadata, "name", path + ".metadata", name);
      if (!ok.ok()) return ok.error();
    }
    // Every item adds one entry, even one without a name, which adds an empty string. The result
    // is thus as long as the list.
    names.push_back(std::move(name));
  }
  return names;
}

// A line of the clients' own log ("E1216 19:42:43.787177    9423
// memcache.go:265] …"), which repeats what went wrong on the way to the
// reason that follows it.
bool IsLogLine(std::string_view line) {
  // The length check makes the fixed positions below valid. In "E1216 19:42" the level is at 0,
  // the date at 1 to 4, the space at 5 and the first colon at 8.
  if (line.size() < 22 || std::string_view("IWEF").find(line[0]) == std::string_view::npos) return false;
  for (size_t i = 1; i <= 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return line[5] == ' ' && line[8] == ':' && line.find("] ") != std::string_view::npos;
}

// A reference passes a filter when the filter is empty, the reference's
// field is not a text, or the two are equal.
bool Passes(const json& reference, const char* key, std::string_view filter) {
  const std::string* value = Text(Member(reference, key));
  return value == nullptr || filter.empty() || *value == filter;
}

}  // namespace

// Picks the last line that is neither blank nor a log line. The result is a view into
// `error_text`, so that text must outlive it.
std::string_view OneLineReason(std::string_view error_text) {
  std::string_view last;
  std::string_view last_log;
  while (!error_text.empty()) {
    const size_t end = error_text.find('\n');
    std::string_view line = error_text.substr(0, end);
    // The last line may have no line end. npos + 1 wraps to 0, which would remove nothing and keep
    // the loop going forever, so this case takes all that is left.
    error_text.remove_prefix(end == std::string_view::npos ? error_text.size() : end + 1);
    // Trimming comes before the test for emptiness, so a line of only spaces or a lone "\r" counts
    // as blank and does not replace the reason found so far.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    if (line.empty()) continue;
    (IsLogLine(line) ? last_log : last) = line;
  }
  // A log line is used only when there was nothing else, as it still says more than no reason at
  // all.
  return last.empty() ? last_log : last;
}

// Puts the cause before the reason: "exit status 1" with a last line of "forbidden" gives "exit
// status 1: forbidden". After a timeout the child's text is ignored, since the cause already says
// why the run ended.
Error QueryFailure(const RunFailure& failure, std::string_view error_text) {
  const std::string_view reason = failure.step == RunStep::kTimeout ? "" : OneLineReason(error_text);
  if (reason.empty()) return failure.cause;
  return Error(failure.cause.message() + ": " + std::string(reason));
}

// Like QueryFailure, but the reason stands alone, "forbidden" in the same example. The cause is
// used only when there is no reason to show.
Error QueryReason(const RunFailure& failure, std::string_view error_text) {
  const std::string_view reason = failure.step == RunStep::kTimeout ? "" : OneLineReason(error_text);
  if (reason.empty()) return failure.cause;
  return Error(std::string(reason));
}

Status KubectlCheckNamespace(const Connection& connection, std::string_view namespace_name) {
  std::vector<std::string> argv = QueryCommand(connection);
  // No shell removes the single quotes, so they reach kubectl as part of the template and come
  // back around the phase. The checks below therefore search the text and do not compare it as a
  // whole.
  argv.insert(argv.end(), {"get", "ns", std::string(namespace_name), "-o", "jsonpath='{.status.phase}'"});
  // The phase comes on the output stream and a NotFound message on the error stream, so one
  // combined text serves both searches.
  CombinedRun run = RunCapturingCombined(argv, QueryLimit(connection));
  // A namespace that is missing, or that cannot be asked about, is no place
  // to apply to.
  if (run.outcome || run.text.find("NotFound") != std::string::npos) {
    // A run that ended with status 0 has no cause to quote, so "<nil>" stands in its place before
    // the reason.
    const Error failure = run.outcome ? QueryFailure(*run.outcome, run.text)
                                      : Error("<nil>: " + std::string(OneLineReason(run.text)));
    return failure.Wrap("unable to validate namespace readiness: ");
  }
  if (run.text.find("Terminating") != std::string::npos) return Error("namespace status is Terminating");
  return Ok();
}

// The sink receives pods while kubectl is still running, so it may already hold some when this
// returns an error. Its contents count only after Ok.
Status KubectlReadPods(const Connection& connection, std::string_view namespace_name, PodSink& sink) {
  Status read = Ok();
  std::vector<std::string> argv = QueryCommand(connection);
  argv.insert(argv.end(), {"get", "pods", "-n", std::string(namespace_name), "-o", "json"});
  StreamedRun run = RunReadingOutput(
      argv, [&](const OutputPull& next) { read = ReadPodList(next, sink); }, QueryLimit(connection));
  // A child that dies midway also leaves a broken list behind. Its own failure is reported ahead
  // of the parse error that follows from it.
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err).Wrap("error executing 'kubectl get pods' command: ");
  }
  if (!read.ok()) return read.error().Wrap("unable to parse kubectl json output: ");
  return Ok();
}

Result<std::vector<Pod>> KubectlGetPods(const Connection& connection, std::string_view namespace_name) {
  class Collected : public PodSink {
   public:
    // A list that is begun again replaces the earlier one, so no pod is kept twice.
    void Restart() override { pods.clear(); }
    void Add(Pod pod) override { pods.push_back(std::move(pod)); }
    std::vector<Pod> pods;
  } collected;
  if (Status read = KubectlReadPods(connection, namespace_name, collected); !read.ok()) return read.error();
  // The pods are a member of a local object, which a return would copy, so the move is spelled
  // out.
  return std::move(collected.pods);
}

Result<std::vector<std::string>> KubectlGetDeploymentNames(const Connection& connection,
                                                           std::string_view namespace_name) {
  // The two lists name what is kept of an item and of its metadata. ReadDeploymentNames reads just
  // these, and a new read there needs its member added here.
  Result<json> list =
      RunAndParse(connection, {"deployments", "-n", namespace_name},
                  "error executing 'kubectl get deployment' command: ", {{"metadata"}, {"name"}});
  // RunAndParse has already put a prefix on its errors, while those of ReadDeploymentNames below
  // still need one.
  if (!list.ok()) return list.error();
  Result<std::vector<std::string>> names = ReadDeploymentNames(*list);
  if (!names.ok()) return names.error().Wrap("unable to parse kubectl json output: ");
  return names;
}

Result<std::vector<std::string>> KubectlGetResourceNames(const Connection& connection, std::string_view kind,
                                                         std::string_view namespace_name,
                                                         std::string_view owner_api_version,
                                                         std::string_view owner_kind) {
  Result<json> parsed = RunAndParse(connection, {kind, "-n", namespace_name},
                                    "error executing 'kubectl get " + std::string(kind) + "' command: ",
                                    {{"metadata"}, {"name", "ownerReferences"}});
  if (!parsed.ok()) return parsed.error();
  const json& list = *parsed;
  if (!list.is_null() && !list.is_object()) {
    return Error("unable to parse kubectl json output: expected an object, got " + KindOf(list));
  }
  std::vector<std::string> names;
  const json* items = Member(list, "items");
  // Reading is lenient from here on: a missing list gives no names, and items without a usable
  // name are skipped.
  if (items == nullptr || !items->is_array()) return names;
  const bool no_filter = owner_api_version.empty() && owner_kind.empty();
  for (const json& item : *items) {
    const json* metadata = Member(item, "metadata");
    const std::string* name = metadata == nullptr ? nullptr : Text(Member(*metadata, "name"));
    if (name == nullptr) continue;
    // Without a filter an object needs no owner at all; with one, an object that has no
    // ownerReferences is left out.
    if (no_filter) {
      names.push_back(*name);
      continue;
    }
    const json* references = Member(*metadata, "ownerReferences");
    if (references == nullptr || !references->is_array()) continue;
    for (const json& reference : *references) {
      if (!reference.is_object()) continue;
      // Both filters must pass on the same reference; a match spread over two owners does not
      // count. The name is added once for each reference that passes.
      if (!Passes(reference, "apiVersion", owner_api_version) || !Passes(reference, "kind", owner_kind))
        continue;
      names.push_back(*name);
    }
  }
  return names;
}

Status KubectlDeleteResource(const Connection& connection, std::string_view kind,
                             std::string_view namespace_name, std::string_view name,
                             std::string_view dry_run_mode) {
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  // With this flag kubectl succeeds when the object is already gone, so deleting twice still gives
  // Ok.
  argv.insert(argv.end(), {"delete", std::string(kind), std::string(name), "--ignore-not-found"});
  // An empty namespace leaves the flag out, and kubectl then uses its own default.
  if (!namespace_name.empty()) {
    argv.emplace_back("-n");
    argv.emplace_back(namespace_name);
  }
  if (!dry_run_mode.empty()) argv.push_back("--dry-run=" + std::string(dry_run_mode));
  RunOutcome outcome = RunPassingThrough(argv);
  // The cause is returned alone because kubectl's words have already gone to our standard error
  // and none were captured.
  if (outcome) return outcome->cause;
  return Ok();
}

}  // namespace zorvan::cluster

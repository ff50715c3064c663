/*
 * Stands in for a cluster by writing down what was asked and answering from public fields the test
 * fills. Calls that carry a manifest go through Pipe, detectors through Detect and most readiness
 * checks through Check, and these lead to Record, which appends the call line and then looks up a
 * failure for that method. Tests set the answers before running the code and read calls and
 * manifests afterwards. Some state changes as calls come in: Check uses up pending answers, and
 * MarkCreated adds to the objects GetObjects finds.
 */
#include "support/fake_cluster/fake_cluster_client.h"

namespace zorvan::test_support {
namespace {

// Shared by the manifest calls so their lines have the same shape. With dryRun "client", no
// printing and verbosity 0 it gives "dry-run=client print=false v=0"; an empty dryRun leaves
// "dry-run=" with nothing after it. Tests compare this text, so order and spacing matter.
std::string Flags(std::string_view dryRun, bool printYaml, int verbosity) {
  return "dry-run=" + std::string(dryRun) + " print=" + (printYaml ? "true" : "false") +
         " v=" + std::to_string(verbosity);
}

// Puts nothing between the pieces, so any document separator has to be inside them already.
std::string Joined(cluster::ManifestPieces pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return text;
}

// The '=' at the end of "kinds=" marks the first kind, which gets no comma: selector "app=x" with
// kinds A and B gives "selector=app=x kinds=A,B". An empty allowlist leaves "kinds=" bare.
std::string PruneDetails(const cluster::PruneArguments& prune) {
  std::string text = "selector=" + prune.selector + " kinds=";
  for (const std::string& kind : prune.allowlist) text += (text.ends_with('=') ? "" : ",") + kind;
  return text;
}

// Two refs become "Job/a Secret/b". An empty list gives an empty string, and Record then writes
// the method name alone.
std::string Refs(const std::vector<cluster::ObjectRef>& refs) {
  std::string text;
  for (const cluster::ObjectRef& ref : refs) text += (text.empty() ? "" : " ") + ref.kind + "/" + ref.name;
  return text;
}

}  // namespace

Result<std::vector<cluster::LiveObject>> FakeClusterClient::GetObjects(
    const std::vector<cluster::ObjectRef>& refs) {
  if (Status recorded = Record("GetObjects", Refs(refs)); !recorded) return recorded.error();
  std::vector<cluster::LiveObject> found;
  // Objects absent from liveObjects are left out rather than reported as errors, so the result can
  // be shorter than refs; what is found keeps the order of refs.
  for (const cluster::ObjectRef& ref : refs) {
    auto live = liveObjects.find(ref.kind + "/" + ref.name);
    if (live != liveObjects.end()) found.push_back({ref, live->second});
  }
  return found;
}

Status FakeClusterClient::MarkCreated(const std::vector<cluster::ObjectRef>& refs) {
  if (Status recorded = Record("MarkCreated", Refs(refs)); !recorded) return recorded;
  // Assigning through the key also adds an object that was not there, so a later GetObjects finds
  // it, marked. A configured failure returns before this and leaves liveObjects as it was.
  for (const cluster::ObjectRef& ref : refs) liveObjects[ref.kind + "/" + ref.name] = true;
  return Ok();
}

Status FakeClusterClient::Record(const std::string& method, const std::string& details) {
  // Written before the failure lookup, so a call that is made to fail still shows up in calls.
  // Empty details add no trailing space.
  calls.push_back(details.empty() ? method : method + " " + details);
  auto failure = failures.find(method);
  if (failure != failures.end()) return Error(failure->second);
  return Ok();
}

cluster::Readiness FakeClusterClient::Check(const std::string& method, const std::string& details) {
  // Runs before the call is recorded and before failures and pending are read, so the hook can
  // still change the answer of this very check.
  if (beforeCheck) beforeCheck();
  Status recorded = Record(method, details);
  cluster::Checked checked{method, "", details, false, "unknown", ""};
  // A configured failure wins over pending and returns before the queue is touched, so the queued
  // answers remain for later calls. The state stays "unknown" because nothing was looked at.
  if (!recorded) {
    checked.reason = recorded.error().message();
    return {recorded, {method, details, recorded.error().message()}, {std::move(checked)}};
  }
  auto answers = pending.find(method);
  if (answers == pending.end() || answers->second.empty()) {
    checked.ready = true;
    checked.state = "running";
    return {Ok(), {}, {std::move(checked)}};
  }
  // Takes one answer per call: with two queued, the first two calls fail and the third passes.
  cluster::Pending first = std::move(answers->second.front());
  answers->second.pop_front();
  checked.state = "not running";
  // Copied, not moved, because first is handed on whole in the return below. The braces there
  // evaluate left to right, so the error text is built from first before it is moved away.
  checked.reason = first.reason;
  return {Error("ready check failed: " + first.kind + " " + first.name + " is not running"),
          std::move(first),
          {std::move(checked)}};
}

Result<bool> FakeClusterClient::Detect(const std::string& method) {
  Status recorded = Record(method, "");
  if (!recorded) return recorded.error();
  // A method name missing from installed reads as false, and the lookup adds it to the map.
  return installed[method];
}

Status FakeClusterClient::Pipe(const std::string& method, cluster::ManifestPieces manifest,
                               const std::string& details) {
  // Stored before Record can report a failure, so the manifest of a failing call can be inspected
  // too.
  manifests.push_back(Joined(manifest));
  return Record(method, details);
}

std::string FakeClusterClient::CurrentContext() {
  // Appends to calls directly instead of through Record: the return type has no room for an error,
  // so an entry in failures has no effect here.
  calls.emplace_back("CurrentContext");
  return context;
}

Result<bool> FakeClusterClient::OrlanInstalled() {
  return Detect("OrlanInstalled");
}
Result<std::optional<render::SecretData>> FakeClusterClient::GetSecret(std::string_view namespaceName,
                                                                       std::string_view name) {
  const std::string key = std::string(namespaceName) + "/" + std::string(name);
  if (Status recorded = Record("GetSecret", key); !recorded) return recorded.error();
  auto found = secrets.find(key);
  // A missing secret is a success holding an empty optional, which callers can tell apart from a
  // failed lookup.
  if (found == secrets.end()) return std::optional<render::SecretData>();
  return std::optional(found->second);
}
Result<bool> FakeClusterClient::ZorvanOperatorsInstalled() {
  return Detect("ZorvanOperatorsInstalled");
}
Result<bool> FakeClusterClient::CertManagerInstalled() {
  return Detect("CertManagerInstalled");
}
Result<bool> FakeClusterClient::IsOpenShift() {
  return Detect("IsOpenShift");
}

Status FakeClusterClient::Apply(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                bool validate, int verbosity) {
  return Pipe("Apply", manifest,
              Flags(dryRun, printYaml, verbosity) + " validate=" + (validate ? "true" : "false"));
}

Status FakeClusterClient::ApplyForceServerSide(std::string_view manifest, std::string_view dryRun,
                                               bool printYaml, bool validate, int verbosity) {
  // Wraps the single text as a sequence of one piece so it can share Pipe with the calls that take
  // several.
  return Pipe("ApplyForceServerSide", cluster::ManifestPieces(&manifest, 1),
              Flags(dryRun, printYaml, verbosity) + " validate=" + (validate ? "true" : "false"));
}

Status FakeClusterClient::Delete(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                 int verbosity) {
  return Pipe("Delete", manifest, Flags(dryRun, printYaml, verbosity));
}

Status FakeClusterClient::OCExec(const std::vector<std::string>& args, std::string_view manifest,
                                 std::string_view dryRun, bool printYaml) {
  std::string words;
  for (const auto& arg : args) words += arg + " ";
  // Each argument brought its own trailing space, so the flags follow directly: "adm", "policy"
  // gives "OCExec adm policy dry-run=client print=false v=0". There is no verbosity parameter,
  // hence the fixed 0.
  return Pipe("OCExec", cluster::ManifestPieces(&manifest, 1), words + Flags(dryRun, printYaml, 0));
}

Result<bool> FakeClusterClient::Diff(cluster::ManifestPieces manifest, bool printYaml, int verbosity) {
  Status piped =
      Pipe("Diff", manifest,
           std::string("print=") + (printYaml ? "true" : "false") + " v=" + std::to_string(verbosity));
  // A failed call comes back as an error, apart from the true or false that says whether changes
  // were found.
  if (!piped) return piped.error();
  return diffFindsChanges;
}

Status FakeClusterClient::ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun,
                                       bool printYaml, int verbosity, const cluster::PruneArguments& prune) {
  return Pipe("ApplyPruning", manifest, Flags(dryRun, printYaml, verbosity) + " " + PruneDetails(prune));
}

Result<bool> FakeClusterClient::DiffPruning(cluster::ManifestPieces manifest, bool printYaml, int verbosity,
                                            const cluster::PruneArguments& prune) {
  Status piped = Pipe("DiffPruning", manifest,
                      std::string("print=") + (printYaml ? "true" : "false") +
                          " v=" + std::to_string(verbosity) + " " + PruneDetails(prune));
  if (!piped) return piped.error();
  return diffFindsChanges;
}

Result<std::vector<cluster::LabelledObject>> FakeClusterClient::GetLabelled(
    std::string_view namespaceName, const std::vector<std::string>& types, std::string_view selector) {
  std::string details = std::string(namespaceName) + " ";
  // The space after the namespace marks the first type, so types pods and jobs in namespace "ns"
  // give "ns pods,jobs", with the selector added after another space.
  for (const std::string& type : types) details += (details.ends_with(' ') ? "" : ",") + type;
  if (Status recorded = Record("GetLabelled", details + " " + std::string(selector)); !recorded) {
    return recorded.error();
  }
  return labelledObjects;
}

Status FakeClusterClient::Wait(const std::vector<std::pair<std::string, std::string>>& pairs,
                               std::string_view dryRun) {
  std::string words;
  for (const auto& [key, value] : pairs) {
    words += key;
    // A pair with an empty value is written as the key alone: {"a", ""} and {"b", "c"} become "a
    // b=c ".
    if (!value.empty()) words.append("=").append(value);
    words += ' ';
  }
  return Record("Wait", words + "dry-run=" + std::string(dryRun));
}

Status FakeClusterClient::CheckNamespace(std::string_view namespaceName) {
  return Record("CheckNamespace", std::string(namespaceName));
}

Result<std::vector<std::string>> FakeClusterClient::GetDeploymentNames(std::string_view namespaceName) {
  Status recorded = Record("GetDeploymentNames", std::string(namespaceName));
  if (!recorded) return recorded.error();
  return deploymentNames;
}

Result<std::vector<std::string>> FakeClusterClient::GetResourceNames(std::string_view kind,
                                                                     std::string_view namespaceName,
                                                                     std::string_view ownerApiVersion,
                                                                     std::string_view ownerKind) {
  Status recorded =
      Record("GetResourceNames", std::string(kind) + " " + std::string(namespaceName) + " " +
                                     std::string(ownerApiVersion) + " " + std::string(ownerKind));
  if (!recorded) return recorded.error();
  // Only the kind picks the answer; namespace and owner show up just in the call line. A kind the
  // test did not set gives an empty list.
  return resourceNames[std::string(kind)];
}

Status FakeClusterClient::DeleteResource(std::string_view kind, std::string_view namespaceName,
                                         std::string_view name, std::string_view dryRun) {
  return Record("DeleteResource", std::string(kind) + " " + std::string(namespaceName) + " " +
                                      std::string(name) + " dry-run=" + std::string(dryRun));
}

// For "junit" the result depends on Record alone: beforeCheck does not run and no pending answer
// is used up.
cluster::Readiness FakeClusterClient::ReadyReport(std::string_view namespaceName, std::string_view format) {
  const std::string details = std::string(namespaceName) + " " + std::string(format);
  // The JUnit report carries what is not ready in the document it writes.
  if (format == "junit") return {Record("ReadyReport", details), {}, {}};
  return Check("ReadyReport", details);
}
// Answers from pods rather than pending, so it does not go through Check and runs beforeCheck
// itself. The first pod that is not ready names the failure, yet the whole list is returned; an
// empty list passes.
cluster::Readiness FakeClusterClient::PodStates(std::string_view namespaceName) {
  if (beforeCheck) beforeCheck();
  Status recorded = Record("PodStates", std::string(namespaceName));
  if (!recorded) return {recorded, {"pods", std::string(namespaceName), recorded.error().message()}, {}};
  for (const cluster::Checked& pod : pods) {
    if (!pod.ready) {
      return {Error("one or more pods is not ready: " + pod.name), {pod.kind, pod.name, pod.reason}, pods};
    }
  }
  return {Ok(), {}, pods};
}
cluster::Readiness FakeClusterClient::CheckReadyController() {
  return Check("CheckReadyController", "");
}
cluster::Readiness FakeClusterClient::CheckReadyDatastore(std::string_view namespaceName) {
  return Check("CheckReadyDatastore", std::string(namespaceName));
}
cluster::Readiness FakeClusterClient::CheckReadyTelemetry(std::string_view namespaceName) {
  return Check("CheckReadyTelemetry", std::string(namespaceName));
}
cluster::Readiness FakeClusterClient::CheckReadyRedis(std::string_view namespaceName) {
  return Check("CheckReadyRedis", std::string(namespaceName));
}
cluster::Readiness FakeClusterClient::CheckReadyOrg(std::string_view namespaceName, std::string_view name) {
  return Check("CheckReadyOrg", std::string(namespaceName) + " " + std::string(name));
}
cluster::Readiness FakeClusterClient::CheckReadyEnv(std::string_view namespaceName, std::string_view name) {
  return Check("CheckReadyEnv", std::string(namespaceName) + " " + std::string(name));
}

}  // namespace zorvan::test_support

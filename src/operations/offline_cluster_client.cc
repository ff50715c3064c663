/*
 * Stands in for a cluster while a flow is rendered. Apply, Delete and OCExec copy each stream into
 * sent_ under the name of its step, in the order of the calls, and report success, so that the
 * flow runs on to its end and the streams can be read from sent() afterwards. Questions about
 * readiness or differences fail with an error instead, since no honest answer exists without a
 * cluster.
 */
#include "operations/offline_cluster_client.h"

namespace zorvan::operations {
namespace {

// Puts the pieces together with nothing between them, as they are cuts of one text. The result
// owns its bytes, so a kept stream does not depend on the caller's buffers.
std::string Joined(cluster::ManifestPieces manifest) {
  std::string stream;
  for (std::string_view piece : manifest) stream += piece;
  return stream;
}

cluster::Readiness NotAsked() {
  return {Error("no cluster is asked when rendering"), {}, {}};
}

}  // namespace

Status OfflineClusterClient::Apply(cluster::ManifestPieces manifest, std::string_view, bool, bool, int) {
  sent_.push_back({"apply", Joined(manifest)});
  return Ok();
}

// Any dry run, "client" or "server", is kept as "apply"; only an empty dryRun gives
// "apply-server-side".
Status OfflineClusterClient::ApplyForceServerSide(std::string_view manifest, std::string_view dryRun, bool,
                                                  bool, int) {
  // A dry run applies on the client side instead.
  sent_.push_back({dryRun.empty() ? "apply-server-side" : "apply", std::string(manifest)});
  return Ok();
}

Status OfflineClusterClient::Delete(cluster::ManifestPieces manifest, std::string_view, bool, int) {
  sent_.push_back({"delete", Joined(manifest)});
  return Ok();
}

Status OfflineClusterClient::OCExec(const std::vector<std::string>& args, std::string_view manifest,
                                    std::string_view, bool) {
  // The first argument names the step: {"delete", ...} becomes "oc-delete", and an empty list
  // "oc-exec".
  sent_.push_back({"oc-" + (args.empty() ? std::string("exec") : args.front()), std::string(manifest)});
  return Ok();
}

Result<std::vector<cluster::LiveObject>> OfflineClusterClient::GetObjects(
    const std::vector<cluster::ObjectRef>& refs) {
  std::vector<cluster::LiveObject> live;
  live.reserve(refs.size());
  // One answer for each reference, in the same order, so a caller that drops what zorvanctl did
  // not create drops nothing here.
  for (const cluster::ObjectRef& ref : refs) live.push_back({ref, /*createdByZorvanctl=*/true});
  return live;
}

Result<bool> OfflineClusterClient::Diff(cluster::ManifestPieces, bool, int) {
  return Error("no cluster is asked when rendering");
}

Status OfflineClusterClient::ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun,
                                          bool printYaml, int verbosity, const cluster::PruneArguments&) {
  // Ends up in sent_ as a plain "apply" step; the prune arguments leave no trace.
  return Apply(manifest, dryRun, printYaml, /*validate=*/true, verbosity);
}

Result<bool> OfflineClusterClient::DiffPruning(cluster::ManifestPieces manifest, bool printYaml,
                                               int verbosity, const cluster::PruneArguments&) {
  // Fails just as Diff does, whatever there is to prune.
  return Diff(manifest, printYaml, verbosity);
}

Status OfflineClusterClient::Wait(const std::vector<std::pair<std::string, std::string>>&, std::string_view) {
  // Succeeds at once, so a flow that waits between two steps goes straight on.
  return Ok();
}

cluster::Readiness OfflineClusterClient::ReadyReport(std::string_view, std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::PodStates(std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyController() {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyDatastore(std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyTelemetry(std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyRedis(std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyOrg(std::string_view, std::string_view) {
  return NotAsked();
}
cluster::Readiness OfflineClusterClient::CheckReadyEnv(std::string_view, std::string_view) {
  return NotAsked();
}

cluster::Connection OfflineClusterClient::connection() const {
  cluster::Connection stated;
  // Only the context is filled in; the other fields keep their defaults.
  stated.context = cluster_.context;
  return stated;
}

}  // namespace zorvan::operations

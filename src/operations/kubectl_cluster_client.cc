/*
 * Carries out the cluster client's operations by handing each one to a function of the cluster
 * library, with the client's own connection_ as the first argument. The methods hold no logic and
 * keep no results between calls, so every call asks anew and errors come back just as the library
 * returned them. Callers add their own context, as Init does with "unable to exec kubectl: ". A
 * new operation needs a method here that passes connection_ on, so that it reaches the same
 * cluster as the others.
 */
#include "cluster/current_context.h"
#include "cluster/detectors.h"
#include "cluster/kubectl.h"
#include "cluster/queries.h"
#include "cluster/readiness.h"
#include "cluster/secrets.h"
#include "operations/cluster_client.h"

namespace zorvan::operations {

// Returns a bare string, so a failure cannot be told to the caller as an error.
std::string KubectlClusterClient::CurrentContext() {
  return cluster::KubectlCurrentContext(connection_);
}
Result<bool> KubectlClusterClient::OrlanInstalled() {
  return cluster::OrlanInstalled(connection_);
}
// The optional inside the result keeps a failed read, which is an error, apart from a read that
// has no secret to give.
Result<std::optional<render::SecretData>> KubectlClusterClient::GetSecret(std::string_view namespaceName,
                                                                          std::string_view name) {
  return cluster::KubectlGetSecret(connection_, namespaceName, name);
}
Result<bool> KubectlClusterClient::ZorvanOperatorsInstalled() {
  return cluster::ZorvanOperatorsInstalled(connection_);
}
Result<bool> KubectlClusterClient::CertManagerInstalled() {
  return cluster::CertManagerInstalled(connection_);
}
Result<bool> KubectlClusterClient::IsOpenShift() {
  return cluster::IsOpenShift(connection_);
}

// The caller decides on validation: Init turns it on for the pre-init set, and DiagnosticApply
// turns it off.
Status KubectlClusterClient::Apply(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                   bool validate, int verbosity) {
  return cluster::KubectlApply(connection_, manifest, dryRun, printYaml, validate, verbosity);
}

// Takes one contiguous text instead of pieces, so a caller that holds pieces has to join them
// first.
Status KubectlClusterClient::ApplyForceServerSide(std::string_view manifest, std::string_view dryRun,
                                                  bool printYaml, bool validate, int verbosity) {
  return cluster::KubectlApplyForceServerSide(connection_, manifest, dryRun, printYaml, validate, verbosity);
}

Status KubectlClusterClient::Delete(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                    int verbosity) {
  return cluster::KubectlDelete(connection_, manifest, dryRun, printYaml, verbosity);
}

// The verb travels in args: init passes {"apply"} and delete passes {"delete"}, each with the
// OpenShift constraints as the manifest.
Status KubectlClusterClient::OCExec(const std::vector<std::string>& args, std::string_view manifest,
                                    std::string_view dryRun, bool printYaml) {
  return cluster::OCExec(connection_, args, manifest, dryRun, printYaml);
}

// True means that differences were found, which is not an error here; operations::Diff turns it
// into one.
Result<bool> KubectlClusterClient::Diff(cluster::ManifestPieces manifest, bool printYaml, int verbosity) {
  return cluster::KubectlDiff(connection_, manifest, printYaml, verbosity);
}

// Shares KubectlApply with Apply, adding the prune arguments. Validation is fixed to on, as this
// signature gives the caller no say in it.
Status KubectlClusterClient::ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun,
                                          bool printYaml, int verbosity,
                                          const cluster::PruneArguments& prune) {
  return cluster::KubectlApply(connection_, manifest, dryRun, printYaml, /*validate=*/true, verbosity, prune);
}

// The answer reads as in Diff: true for differences, an error only when the diff itself failed.
Result<bool> KubectlClusterClient::DiffPruning(cluster::ManifestPieces manifest, bool printYaml,
                                               int verbosity, const cluster::PruneArguments& prune) {
  return cluster::KubectlDiff(connection_, manifest, printYaml, verbosity, prune);
}

Result<std::vector<cluster::LabelledObject>> KubectlClusterClient::GetLabelled(
    std::string_view namespaceName, const std::vector<std::string>& types, std::string_view selector) {
  return cluster::KubectlGetLabelled(connection_, namespaceName, types, selector);
}

// Each pair is a flag with its value, such as {"--timeout", "300s"}, or a bare argument with an
// empty second half.
Status KubectlClusterClient::Wait(const std::vector<std::pair<std::string, std::string>>& pairs,
                                  std::string_view dryRun) {
  return cluster::KubectlWait(connection_, pairs, dryRun);
}

Status KubectlClusterClient::CheckNamespace(std::string_view namespaceName) {
  return cluster::KubectlCheckNamespace(connection_, namespaceName);
}

// Callers expect bare names: WaitForCertManager puts "deployment/" in front of each one itself.
Result<std::vector<std::string>> KubectlClusterClient::GetDeploymentNames(std::string_view namespaceName) {
  return cluster::KubectlGetDeploymentNames(connection_, namespaceName);
}

// The owner arguments narrow the list: DeleteCassandraJobs relies on ownerKind to get only the
// organization's jobs, and deletes every name it gets back.
Result<std::vector<std::string>> KubectlClusterClient::GetResourceNames(std::string_view kind,
                                                                        std::string_view namespaceName,
                                                                        std::string_view ownerApiVersion,
                                                                        std::string_view ownerKind) {
  return cluster::KubectlGetResourceNames(connection_, kind, namespaceName, ownerApiVersion, ownerKind);
}

// Callers pass the mode from DeletionDryRun here, not the user's --dry-run value.
Status KubectlClusterClient::DeleteResource(std::string_view kind, std::string_view namespaceName,
                                            std::string_view name, std::string_view dryRun) {
  return cluster::KubectlDeleteResource(connection_, kind, namespaceName, name, dryRun);
}

// DeleteCollector reads an empty list as "the namespace is not there", so an absent object must
// show as a missing entry and not as an error.
Result<std::vector<cluster::LiveObject>> KubectlClusterClient::GetObjects(
    const std::vector<cluster::ObjectRef>& refs) {
  return cluster::KubectlGetObjects(connection_, refs);
}

// Takes no dry-run mode, unlike Apply or DeleteResource, so a caller on a dry run has to decide
// for itself whether to call it.
Status KubectlClusterClient::MarkCreated(const std::vector<cluster::ObjectRef>& refs) {
  return cluster::KubectlMarkCreated(connection_, refs);
}

// From here on the answers are plain cluster::Readiness values with no Result around them, so a
// query that fails can only be told through the value itself.
cluster::Readiness KubectlClusterClient::ReadyReport(std::string_view namespaceName,
                                                     std::string_view format) {
  return cluster::KubectlCheckReady(connection_, namespaceName, format);
}
cluster::Readiness KubectlClusterClient::PodStates(std::string_view namespaceName) {
  return cluster::KubectlPodStates(connection_, namespaceName);
}
// The one CheckReady method without a namespace: where to look is settled inside
// cluster::CheckReadyController.
cluster::Readiness KubectlClusterClient::CheckReadyController() {
  return cluster::CheckReadyController(connection_);
}
cluster::Readiness KubectlClusterClient::CheckReadyDatastore(std::string_view namespaceName) {
  return cluster::CheckReadyDatastore(connection_, namespaceName);
}
cluster::Readiness KubectlClusterClient::CheckReadyTelemetry(std::string_view namespaceName) {
  return cluster::CheckReadyTelemetry(connection_, namespaceName);
}
cluster::Readiness KubectlClusterClient::CheckReadyRedis(std::string_view namespaceName) {
  return cluster::CheckReadyRedis(connection_, namespaceName);
}
// Organizations and environments are checked one at a time, by namespace and name, where the
// datastore, telemetry and Redis checks need the namespace alone.
cluster::Readiness KubectlClusterClient::CheckReadyOrg(std::string_view namespaceName,
                                                       std::string_view name) {
  return cluster::CheckReadyOrg(connection_, namespaceName, name);
}
cluster::Readiness KubectlClusterClient::CheckReadyEnv(std::string_view namespaceName,
                                                       std::string_view name) {
  return cluster::CheckReadyEnv(connection_, namespaceName, name);
}

}  // namespace zorvan::operations

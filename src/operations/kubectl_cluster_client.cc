#include "cluster/current_context.h"
#include "cluster/detectors.h"
#include "cluster/kubectl.h"
#include "cluster/queries.h"
#include "cluster/readiness.h"
#include "operations/cluster_client.h"

namespace zorvan::operations {

std::string KubectlClusterClient::CurrentContext() {
  return cluster::KubectlCurrentContext();
}
Result<bool> KubectlClusterClient::OrlanInstalled() {
  return cluster::OrlanInstalled();
}
Result<bool> KubectlClusterClient::ZorvanOperatorsInstalled() {
  return cluster::ZorvanOperatorsInstalled();
}
Result<bool> KubectlClusterClient::CertManagerInstalled() {
  return cluster::CertManagerInstalled();
}
Result<bool> KubectlClusterClient::IsOpenShift() {
  return cluster::IsOpenShift();
}

Status KubectlClusterClient::Apply(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                   bool validate, int verbosity) {
  return cluster::KubectlApply(manifest, dryRun, printYaml, validate, verbosity);
}

Status KubectlClusterClient::ApplyForceServerSide(std::string_view manifest, std::string_view dryRun,
                                                  bool printYaml, bool validate, int verbosity) {
  return cluster::KubectlApplyForceServerSide(manifest, dryRun, printYaml, validate, verbosity);
}

Status KubectlClusterClient::Delete(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                                    int verbosity) {
  return cluster::KubectlDelete(manifest, dryRun, printYaml, verbosity);
}

Status KubectlClusterClient::OCExec(const std::vector<std::string>& args, std::string_view manifest,
                                    std::string_view dryRun, bool printYaml) {
  return cluster::OCExec(args, manifest, dryRun, printYaml);
}

Result<bool> KubectlClusterClient::Diff(cluster::ManifestPieces manifest, bool printYaml, int verbosity) {
  return cluster::KubectlDiff(manifest, printYaml, verbosity);
}

Status KubectlClusterClient::Wait(const std::vector<std::pair<std::string, std::string>>& pairs,
                                  std::string_view dryRun) {
  return cluster::KubectlWait(pairs, dryRun);
}

Status KubectlClusterClient::CheckNamespace(std::string_view namespaceName) {
  return cluster::KubectlCheckNamespace(namespaceName);
}

Result<std::vector<std::string>> KubectlClusterClient::GetDeploymentNames(std::string_view namespaceName) {
  return cluster::KubectlGetDeploymentNames(namespaceName);
}

Result<std::vector<std::string>> KubectlClusterClient::GetResourceNames(std::string_view kind,
                                                                        std::string_view namespaceName,
                                                                        std::string_view ownerApiVersion,
                                                                        std::string_view ownerKind) {
  return cluster::KubectlGetResourceNames(kind, namespaceName, ownerApiVersion, ownerKind);
}

Status KubectlClusterClient::DeleteResource(std::string_view kind, std::string_view namespaceName,
                                            std::string_view name, std::string_view dryRun) {
  return cluster::KubectlDeleteResource(kind, namespaceName, name, dryRun);
}

Status KubectlClusterClient::ReadyReport(std::string_view namespaceName, std::string_view format) {
  return cluster::KubectlCheckReady(namespaceName, format);
}
Status KubectlClusterClient::CheckReadyController() {
  return cluster::CheckReadyController();
}
Status KubectlClusterClient::CheckReadyDatastore(std::string_view namespaceName) {
  return cluster::CheckReadyDatastore(namespaceName);
}
Status KubectlClusterClient::CheckReadyTelemetry(std::string_view namespaceName) {
  return cluster::CheckReadyTelemetry(namespaceName);
}
Status KubectlClusterClient::CheckReadyRedis(std::string_view namespaceName) {
  return cluster::CheckReadyRedis(namespaceName);
}
Status KubectlClusterClient::CheckReadyOrg(std::string_view namespaceName, std::string_view name) {
  return cluster::CheckReadyOrg(namespaceName, name);
}
Status KubectlClusterClient::CheckReadyEnv(std::string_view namespaceName, std::string_view name) {
  return cluster::CheckReadyEnv(namespaceName, name);
}

}  // namespace zorvan::operations

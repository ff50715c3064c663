#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "operations/cluster_client.h"

namespace zorvan::test_support {

// A cluster client that records each call as one line ("Apply dry-run=client
// validate=true v=0", "DeleteResource Jobs zorvan job-1 dry-run=") and the
// manifests piped to it, and answers from what the test set: every detector
// says yes, lists are empty and calls succeed unless told otherwise.
class FakeClusterClient final : public operations::ClusterClient {
 public:
  // Answers of the detectors, by method name ("OrlanInstalled", ...).
  std::map<std::string, bool> installed = {{"OrlanInstalled", false},
                                           {"ZorvanOperatorsInstalled", true},
                                           {"CertManagerInstalled", true},
                                           {"IsOpenShift", false}};
  // Failures by method name: the call records itself, then fails so.
  std::map<std::string, std::string> failures;
  // What the readiness checks find not ready, by method name, one answer per
  // call in turn; once they are used up (or without any) the check passes
  // unless `failures` names it. The JUnit report never uses them. Each check
  // names what it looked at in `checked`: the method as the kind, the details
  // of its call as the name.
  std::map<std::string, std::deque<cluster::Pending>> pending;
  // What PodStates finds; it fails when one of them is not ready.
  std::vector<cluster::Checked> pods;
  // Answers of GetResourceNames by kind, and of GetDeploymentNames.
  std::map<std::string, std::vector<std::string>> resourceNames;
  std::vector<std::string> deploymentNames;
  // Objects that exist, by "Kind/name", and whether zorvanctl's mark is on
  // them; MarkCreated marks them.
  std::map<std::string, bool> liveObjects;
  std::string context = "fake-context";
  // The secrets that exist, by "namespace/name"; GetSecret finds no other.
  std::map<std::string, render::SecretData> secrets;
  // The answer of Diff: whether applying would change something.
  bool diffFindsChanges = false;
  // What GetLabelled finds, whatever it is asked.
  std::vector<cluster::LabelledObject> labelledObjects;

  // The calls in order, and the manifests piped to Apply, ApplyForceServerSide,
  // Delete, OCExec and Diff, joined.
  std::vector<std::string> calls;
  std::vector<std::string> manifests;

  std::string CurrentContext() override;
  Result<bool> OrlanInstalled() override;
  Result<std::optional<render::SecretData>> GetSecret(std::string_view namespaceName,
                                                      std::string_view name) override;
  Result<bool> ZorvanOperatorsInstalled() override;
  Result<bool> CertManagerInstalled() override;
  Result<bool> IsOpenShift() override;
  Status Apply(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml, bool validate,
               int verbosity) override;
  Status ApplyForceServerSide(std::string_view manifest, std::string_view dryRun, bool printYaml,
                              bool validate, int verbosity) override;
  Status Delete(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                int verbosity) override;
  Status OCExec(const std::vector<std::string>& args, std::string_view manifest, std::string_view dryRun,
                bool printYaml) override;
  Result<bool> Diff(cluster::ManifestPieces manifest, bool printYaml, int verbosity) override;
  Status Wait(const std::vector<std::pair<std::string, std::string>>& pairs,
              std::string_view dryRun) override;
  Status ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                      int verbosity, const cluster::PruneArguments& prune) override;
  Result<bool> DiffPruning(cluster::ManifestPieces manifest, bool printYaml, int verbosity,
                           const cluster::PruneArguments& prune) override;
  Result<std::vector<cluster::LabelledObject>> GetLabelled(std::string_view namespaceName,
                                                           const std::vector<std::string>& types,
                                                           std::string_view selector) override;
  Status CheckNamespace(std::string_view namespaceName) override;
  Result<std::vector<std::string>> GetDeploymentNames(std::string_view namespaceName) override;
  Result<std::vector<std::string>> GetResourceNames(std::string_view kind, std::string_view namespaceName,
                                                    std::string_view ownerApiVersion,
                                                    std::string_view ownerKind) override;
  Status DeleteResource(std::string_view kind, std::string_view namespaceName, std::string_view name,
                        std::string_view dryRun) override;
  Result<std::vector<cluster::LiveObject>> GetObjects(const std::vector<cluster::ObjectRef>& refs) override;
  Status MarkCreated(const std::vector<cluster::ObjectRef>& refs) override;
  cluster::Readiness ReadyReport(std::string_view namespaceName, std::string_view format) override;
  cluster::Readiness PodStates(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyController() override;
  cluster::Readiness CheckReadyDatastore(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyTelemetry(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyRedis(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyOrg(std::string_view namespaceName, std::string_view name) override;
  cluster::Readiness CheckReadyEnv(std::string_view namespaceName, std::string_view name) override;
  void EndQueriesAt(std::chrono::steady_clock::time_point end) override { queriesEnd = end; }

  // Where the queries were told to end, and what each readiness check does
  // before it answers (a test's clock may move on).
  std::chrono::steady_clock::time_point queriesEnd = std::chrono::steady_clock::time_point::max();
  std::function<void()> beforeCheck;

 private:
  // Records the call; the failure set for the method, if any.
  Status Record(const std::string& method, const std::string& details);
  Result<bool> Detect(const std::string& method);
  cluster::Readiness Check(const std::string& method, const std::string& details);
  Status Pipe(const std::string& method, cluster::ManifestPieces manifest, const std::string& details);
};

}  // namespace zorvan::test_support

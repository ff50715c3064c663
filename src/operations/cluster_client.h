#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cluster/connection.h"
#include "cluster/kubectl.h"
#include "cluster/ownership.h"
#include "cluster/prune.h"
#include "cluster/readiness.h"
#include "render/cluster_reads.h"
#include "result/result.h"

namespace zorvan::operations {

// Everything the operations ask of the cluster, one call per kubectl or oc
// run, so that a flow can be run against a stand-in that records the calls;
// what the template functions ask (OrlanInstalled, GetSecret) included.
class ClusterClient : public render::ClusterReads {
 public:
  virtual std::string CurrentContext() = 0;

  virtual Result<bool> ZorvanOperatorsInstalled() = 0;
  virtual Result<bool> CertManagerInstalled() = 0;
  virtual Result<bool> IsOpenShift() = 0;

  virtual Status Apply(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                       bool validate, int verbosity) = 0;
  virtual Status ApplyForceServerSide(std::string_view manifest, std::string_view dryRun, bool printYaml,
                                      bool validate, int verbosity) = 0;
  virtual Status Delete(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                        int verbosity) = 0;
  virtual Status OCExec(const std::vector<std::string>& args, std::string_view manifest,
                        std::string_view dryRun, bool printYaml) = 0;
  // True when applying the manifest would change something.
  virtual Result<bool> Diff(cluster::ManifestPieces manifest, bool printYaml, int verbosity) = 0;
  virtual Status Wait(const std::vector<std::pair<std::string, std::string>>& pairs,
                      std::string_view dryRun) = 0;
  // Apply and Diff with kubectl's own pruning: the objects under the
  // selector that the manifest no longer holds go (or show as going).
  virtual Status ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                              int verbosity, const cluster::PruneArguments& prune) = 0;
  virtual Result<bool> DiffPruning(cluster::ManifestPieces manifest, bool printYaml, int verbosity,
                                   const cluster::PruneArguments& prune) = 0;
  // The objects of the types in a namespace that carry the labels the
  // selector asks for.
  virtual Result<std::vector<cluster::LabelledObject>> GetLabelled(std::string_view namespaceName,
                                                                   const std::vector<std::string>& types,
                                                                   std::string_view selector) = 0;

  virtual Status CheckNamespace(std::string_view namespaceName) = 0;
  virtual Result<std::vector<std::string>> GetDeploymentNames(std::string_view namespaceName) = 0;
  virtual Result<std::vector<std::string>> GetResourceNames(std::string_view kind,
                                                            std::string_view namespaceName,
                                                            std::string_view ownerApiVersion,
                                                            std::string_view ownerKind) = 0;
  virtual Status DeleteResource(std::string_view kind, std::string_view namespaceName, std::string_view name,
                                std::string_view dryRun) = 0;

  // Those of the objects that exist, each with whether zorvanctl's mark is
  // on it; and the marking of objects that zorvanctl created.
  virtual Result<std::vector<cluster::LiveObject>> GetObjects(
      const std::vector<cluster::ObjectRef>& refs) = 0;
  virtual Status MarkCreated(const std::vector<cluster::ObjectRef>& refs) = 0;

  // The readiness report in a machine-readable format (junit).
  virtual cluster::Readiness ReadyReport(std::string_view namespaceName, std::string_view format) = 0;
  // The plain report's verdict, with every pod looked at.
  virtual cluster::Readiness PodStates(std::string_view namespaceName) = 0;
  virtual cluster::Readiness CheckReadyController() = 0;
  virtual cluster::Readiness CheckReadyDatastore(std::string_view namespaceName) = 0;
  virtual cluster::Readiness CheckReadyTelemetry(std::string_view namespaceName) = 0;
  virtual cluster::Readiness CheckReadyRedis(std::string_view namespaceName) = 0;
  virtual cluster::Readiness CheckReadyOrg(std::string_view namespaceName, std::string_view name) = 0;
  virtual cluster::Readiness CheckReadyEnv(std::string_view namespaceName, std::string_view name) = 0;

  // Whether the cluster may hold secrets whose certificates can be kept; a
  // client that reaches no cluster holds none.
  virtual bool holdsSecrets() const { return true; }

  // The cluster the client talks to (its context names it).
  virtual cluster::Connection connection() const { return {}; }

  // Stops every query that is still running at `end`, from now on; a client
  // that asks no cluster has nothing to stop.
  virtual void EndQueriesAt(std::chrono::steady_clock::time_point /*end*/) {}
};

// The client that runs the real kubectl and oc found on PATH, each with the
// connection's flags.
class KubectlClusterClient final : public ClusterClient {
 public:
  explicit KubectlClusterClient(cluster::Connection connection) : connection_(std::move(connection)) {}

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
  cluster::Connection connection() const override { return connection_; }
  void EndQueriesAt(std::chrono::steady_clock::time_point end) override { connection_.queries_end = end; }

 private:
  cluster::Connection connection_;
};

}  // namespace zorvan::operations

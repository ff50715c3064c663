#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "operations/cluster_client.h"
#include "render/manifest_directory.h"

namespace zorvan::operations {

// What the command line states about a cluster that is not asked.
struct StatedCluster {
  bool openShift = false;
  bool orlanInstalled = false;
  // The current context's name, as --context gives it (else empty).
  std::string context;
};

// A cluster that is never reached: its prerequisites are in place, its
// namespaces ready, it holds nothing to clean up and no secret, what it holds of the
// installation zorvanctl created, and every stream a flow
// sends to it is kept, in order, instead of being applied or deleted; its
// steps are "apply", "apply-server-side", "delete", "oc-apply", "oc-delete".
class OfflineClusterClient final : public ClusterClient {
 public:
  explicit OfflineClusterClient(StatedCluster cluster) : cluster_(std::move(cluster)) {}

  std::vector<render::SentStream>& sent() { return sent_; }

  std::string CurrentContext() override { return cluster_.context; }
  Result<bool> OrlanInstalled() override { return cluster_.orlanInstalled; }
  // It holds no secret: every certificate is made new.
  Result<std::optional<render::SecretData>> GetSecret(std::string_view, std::string_view) override {
    return std::optional<render::SecretData>();
  }
  bool holdsSecrets() const override { return false; }
  Result<bool> ZorvanOperatorsInstalled() override { return true; }
  Result<bool> CertManagerInstalled() override { return true; }
  Result<bool> IsOpenShift() override { return cluster_.openShift; }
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
  // Sent as apply sends it; the cluster holds nothing to prune.
  Status ApplyPruning(cluster::ManifestPieces manifest, std::string_view dryRun, bool printYaml,
                      int verbosity, const cluster::PruneArguments& prune) override;
  Result<bool> DiffPruning(cluster::ManifestPieces manifest, bool printYaml, int verbosity,
                           const cluster::PruneArguments& prune) override;
  Result<std::vector<cluster::LabelledObject>> GetLabelled(std::string_view, const std::vector<std::string>&,
                                                           std::string_view) override {
    return std::vector<cluster::LabelledObject>{};
  }
  Status CheckNamespace(std::string_view) override { return Ok(); }
  Result<std::vector<std::string>> GetDeploymentNames(std::string_view) override {
    return std::vector<std::string>{};
  }
  Result<std::vector<std::string>> GetResourceNames(std::string_view, std::string_view, std::string_view,
                                                    std::string_view) override {
    return std::vector<std::string>{};
  }
  Status DeleteResource(std::string_view, std::string_view, std::string_view, std::string_view) override {
    return Ok();
  }
  // Everything asked about is there and zorvanctl's own, as on a cluster
  // that it installed: an uninstall renders whole.
  Result<std::vector<cluster::LiveObject>> GetObjects(const std::vector<cluster::ObjectRef>& refs) override;
  Status MarkCreated(const std::vector<cluster::ObjectRef>&) override { return Ok(); }
  cluster::Readiness ReadyReport(std::string_view namespaceName, std::string_view format) override;
  cluster::Readiness PodStates(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyController() override;
  cluster::Readiness CheckReadyDatastore(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyTelemetry(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyRedis(std::string_view namespaceName) override;
  cluster::Readiness CheckReadyOrg(std::string_view namespaceName, std::string_view name) override;
  cluster::Readiness CheckReadyEnv(std::string_view namespaceName, std::string_view name) override;
  cluster::Connection connection() const override;

 private:
  StatedCluster cluster_;
  std::vector<render::SentStream> sent_;
};

}  // namespace zorvan::operations

#include <string>

#include "operations/operations.h"
#include "operations/steps.h"
#include "render/encoded_names.h"

namespace zorvan::operations {

cluster::Readiness CheckComponents(ClusterClient& client, const config::Config& cfg) {
  const std::string& ns = cfg.Namespace;
  cluster::Readiness ready = client.CheckReadyController();
  if (ready.status) ready = client.CheckReadyDatastore(ns);
  if (ready.status) ready = client.CheckReadyTelemetry(ns);
  if (ready.status) ready = client.CheckReadyRedis(ns);
  if (ready.status) ready = client.CheckReadyOrg(ns, render::OrgScopeEncodedName(cfg.Org));
  for (const auto& env : cfg.Environments) {
    if (!ready.status) return ready;
    ready = client.CheckReadyEnv(ns, render::EnvScopeEncodedName(cfg.Org, env.Name));
  }
  return ready;
}

Status CheckReady(const CheckReadyOptions& options, const Services& services) {
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, /*clientSideDryRun=*/false);
  if (!validated) return validated;

  if (!options.format.empty()) {
    Status report = services.cluster.ReadyReport(cfg->Namespace, options.format).status;
    if (!report) return report.error().Wrap("ready check failed: ");
    return Ok();
  }
  Status components = CheckComponents(services.cluster, *cfg).status;
  if (!components) return components;
  services.writeStderr("All containers are ready.\n");
  return Ok();
}

}  // namespace zorvan::operations

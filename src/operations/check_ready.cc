#include <string>

#include "operations/operations.h"
#include "operations/steps.h"
#include "render/encoded_names.h"

namespace zorvan::operations {
namespace {

// The components in the order they come up; the first that is not running
// ends the check.
Status CheckComponents(ClusterClient& client, const config::Config& cfg) {
  const std::string& ns = cfg.Namespace;
  Status ready = client.CheckReadyDatastore(ns);
  if (ready) ready = client.CheckReadyTelemetry(ns);
  if (ready) ready = client.CheckReadyRedis(ns);
  if (ready) ready = client.CheckReadyOrg(ns, render::OrgScopeEncodedName(cfg.Org));
  for (const auto& env : cfg.Environments) {
    if (!ready) return ready;
    ready = client.CheckReadyEnv(ns, render::EnvScopeEncodedName(cfg.Org, env.Name));
  }
  return ready;
}

}  // namespace

Status CheckReady(const CheckReadyOptions& options, const Services& services) {
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, /*clientSideDryRun=*/false);
  if (!validated) return validated;

  if (!options.format.empty()) {
    Status report = services.cluster.ReadyReport(cfg->Namespace, options.format);
    if (!report) return report.error().Wrap("ready check failed: ");
    return Ok();
  }
  Status controller = services.cluster.CheckReadyController();
  if (!controller) return controller;
  Status components = CheckComponents(services.cluster, *cfg);
  if (!components) return components;
  services.writeStderr("All containers are ready.\n");
  return Ok();
}

}  // namespace zorvan::operations

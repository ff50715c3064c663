#include <algorithm>
#include <string>
#include <string_view>

#include "operations/operations.h"
#include "operations/steps.h"
#include "render/encoded_names.h"

namespace zorvan::operations {

namespace {

// A component is checked unless the overrides switch it off ("false" in any
// letter case); left empty, it is installed like any other.
bool SwitchedOff(std::string_view enabled) {
  constexpr std::string_view kOff = "false";
  return std::equal(enabled.begin(), enabled.end(), kOff.begin(), kOff.end(),
                    [](char a, char b) { return (a | 0x20) == b; });
}

}  // namespace

cluster::Readiness CheckComponents(ClusterClient& client, const config::Config& cfg) {
  const std::string& ns = cfg.Namespace;
  cluster::Readiness ready = client.CheckReadyController();
  if (ready.status && !SwitchedOff(cfg.Cassandra.Enabled)) ready = client.CheckReadyDatastore(ns);
  if (ready.status && !(SwitchedOff(cfg.Logger.Enabled) && SwitchedOff(cfg.Metrics.Enabled))) {
    ready = client.CheckReadyTelemetry(ns);
  }
  if (ready.status && !SwitchedOff(cfg.Redis.Enabled)) ready = client.CheckReadyRedis(ns);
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

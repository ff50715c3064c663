/*
 * Checks that an installation is up and ends at the first failure. Overrides are loaded and
 * validated first, since they give the namespace and the names to look for. A requested format
 * then leaves the whole report to one call; otherwise the controller is checked before the
 * components.
 */
#include <string>
#include <vector>

#include "cloud/cumora_settings_validation.h"
#include "cluster/readiness.h"
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "cmd/options.h"
#include "cmd/overrides_step.h"
#include "log/output.h"
#include "render/encoded_names.h"

namespace zorvan::cmd {
namespace {

// The components in the order they come up; the first that is not running
// ends the check.
Status CheckComponents(const config::Config& cfg) {
  const std::string& ns = cfg.Namespace;
  for (Status (*check)(std::string_view) :
       {cluster::CheckReadyDatastore, cluster::CheckReadyTelemetry, cluster::CheckReadyRedis}) {
    Status ready = check(ns);
    if (!ready) return ready;
  }
  // The organisation and its environments are looked up by encoded names, not by the names written
  // in the overrides.
  Status ready = cluster::CheckReadyOrg(ns, render::OrgScopeEncodedName(cfg.Org));
  if (!ready) return ready;
  // With no environments configured, nothing more is checked and the result is success.
  for (const auto& env : cfg.Environments) {
    ready = cluster::CheckReadyEnv(ns, render::EnvScopeEncodedName(cfg.Org, env.Name));
    if (!ready) return ready;
  }
  return Ok();
}

}  // namespace

Status runCheckReady(const BoundFlags& flags) {
  DebugSwitch(flags.global, /*readVerbosity=*/false);
  const CheckReadyOptions options = ToCheckReadyOptions(flags.global, flags.checkReady);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  Status validated = cloud::PlatformValidationGate(*cfg, /*clientSideDryRun=*/false);
  if (!validated) return validated;

  const std::string& format = options.format;
  // With a format set, neither the controller check nor CheckComponents runs, and the closing line
  // on standard error is left out.
  if (!format.empty()) {
    Status report = cluster::KubectlCheckReady(cfg->Namespace, format);
    if (!report) return report.error().Wrap("ready check failed: ");
    return Ok();
  }
  Status controller = cluster::CheckReadyController();
  if (!controller) return controller;
  Status components = CheckComponents(*cfg);
  if (!components) return components;
  log::WriteStderr("All containers are ready.\n");
  return Ok();
}

}  // namespace zorvan::cmd

#include "operations/steps.h"

#include <optional>
#include <string>

#include "cluster/kubectl.h"
#include "config/load.h"
#include "log/logger.h"

namespace zorvan::operations {

Result<config::Config> LoadOverrides(const LoadOptions& options, const Services& services) {
  std::string defaultsPath = services.baseDirectory.empty() ? "" : services.baseDirectory + "/";
  defaultsPath += "config/values.yaml";
  // Both files may leave the cluster name empty; kubectl is asked once.
  std::optional<std::string> context;
  auto loaded = config::LoadConfigData(defaultsPath, options.overridesPath, [&]() -> std::string {
    if (!context) context = services.cluster.CurrentContext();
    return *context;
  });
  if (!loaded) return loaded.error().Wrap("unable to load configuration: ");
  return loaded;
}

Result<std::string> DeletionDryRun(std::string_view dryRun) {
  auto mode = cluster::DryRunMode(dryRun);
  if (!mode) return mode.error();
  return std::string(*mode);
}

bool IsClientSideDryRun(std::string_view dryRun) {
  return cluster::IsClientDryRun(dryRun);
}

void SwitchDebug(bool debug) {
  if (debug) log::DebugEnabled = true;
}

Status ValidatePreInit(ClusterClient& client) {
  auto installed = client.CertManagerInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please install cert manager in cert-manager namespace");
  return Ok();
}

Status ValidateInit(ClusterClient& client) {
  Status preInit = ValidatePreInit(client);
  if (!preInit) return preInit;
  auto installed = client.ZorvanOperatorsInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please run `zorvanctl init` to install zorvan operators");
  return Ok();
}

Result<RenderedComponents> RenderComponents(const LoadOptions& options,
                                            const render::ComponentSelection& selection,
                                            std::string_view dryRun, bool restore, const Services& services) {
  Status settings = render::CheckSettingsGroup(selection.settings);
  if (!settings) return settings.error();
  Status prerequisites = ValidateInit(services.cluster);
  if (!prerequisites) return prerequisites.error();
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, IsClientSideDryRun(dryRun));
  if (!validated) return validated.error();

  cfg->Cassandra.Restore.Enabled = restore ? "true" : "false";

  Status namespaceReady = services.cluster.CheckNamespace(cfg->Namespace);
  if (!namespaceReady) return namespaceReady.error().Wrap("namespace not ready: ");

  auto stream =
      render::GetComponentsManifest(selection, *cfg, services.baseDirectory, services.cluster.connection());
  if (!stream) return stream.error();
  return RenderedComponents{std::move(*cfg), std::move(*stream)};
}

}  // namespace zorvan::operations

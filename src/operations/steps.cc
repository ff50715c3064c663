/*
 * Prepares what a flow needs before it talks to the cluster in earnest: configuration, option
 * checks, prerequisites and the rendered stream. RenderComponents ties most of it together, going
 * from cheap refusals through cluster checks and configuration to the rendering, and the first
 * failure ends it. Errors travel back as Result or Status values, some wrapped with the step that
 * failed. The cluster client comes in through the services and is shared by the steps.
 */
#include "operations/steps.h"

#include <optional>
#include <string>
#include <vector>

#include "cluster/kubectl.h"
#include "config/load.h"
#include "log/logger.h"
#include "render/key_prefetch.h"

namespace zorvan::operations {

namespace {

// An empty base gives the relative "config/values.yaml"; without the test it would become
// "/config/values.yaml", at the file system's root.
std::string DefaultsPath(std::string_view baseDirectory) {
  std::string path(baseDirectory);
  if (!path.empty()) path += '/';
  return path + "config/values.yaml";
}

}  // namespace

Result<config::Config> LoadOverrides(const LoadOptions& options, const Services& services) {
  // Both files may leave the cluster name empty; kubectl is asked once.
  std::optional<std::string> context;
  std::vector<config::UnknownKey> unknown;
  auto loaded = config::LoadConfigData(
      DefaultsPath(services.baseDirectory), options.overridesPath,
      [&]() -> std::string {
        // The optional, not the string, records that the question was asked, so even an empty
        // answer is kept and not asked for again.
        if (!context) context = services.cluster.CurrentContext();
        return *context;
      },
      &unknown);
  // Comes before the error test so that the warnings are printed even when loading fails.
  for (const config::UnknownKey& key : unknown) log::Logger("warning: " + key.Located());
  if (!loaded) return loaded.error().Wrap("unable to load configuration: ");
  return loaded;
}

Status RefuseUnknownKeys(const LoadOptions& options, std::string_view baseDirectory) {
  std::string found;
  // Goes through both files before failing, so that one error lists the unknown keys of both, each
  // on its own line.
  for (const std::string& path : {DefaultsPath(baseDirectory), options.overridesPath}) {
    Result<std::vector<config::UnknownKey>> unknown = config::FindUnknownKeys(path);
    if (!unknown) continue;
    for (const config::UnknownKey& key : *unknown) found += "\n  " + key.Located();
  }
  if (found.empty()) return Ok();
  return Error("unknown keys refused by --strict:" + found);
}

Status CheckOutputFormat(std::string_view output) {
  if (output.empty() || output == "json" || output == "text") return Ok();
  return Error("unknown output format " + std::string(output) + " (json, text)");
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
  // Only ever switches on: false leaves a debug log that is already enabled as it was.
  if (debug) log::DebugEnabled = true;
}

Status ValidatePreInit(ClusterClient& client) {
  auto installed = client.CertManagerInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please install cert manager in cert-manager namespace");
  return Ok();
}

Status ValidateInit(ClusterClient& client) {
  // cert-manager is asked for first, so when both are absent the user is told of it before the
  // operators.
  Status preInit = ValidatePreInit(client);
  if (!preInit) return preInit;
  auto installed = client.ZorvanOperatorsInstalled();
  if (!installed) return installed.error();
  if (!*installed) return Error("please run `zorvanctl init` to install zorvan operators");
  return Ok();
}

render::ClusterAccess RenderAccess(const Services& services, bool keepCertificates) {
  // The result holds a pointer to the services' client, which must outlive it.
  return {&services.cluster, keepCertificates && services.cluster.holdsSecrets()};
}

Result<RenderedComponents> RenderComponents(const LoadOptions& options,
                                            const render::ComponentSelection& selection,
                                            std::string_view dryRun, bool restore, bool rotateCertificates,
                                            const Services& services,
                                            const std::function<Status()>& beforeRendering) {
  // Needs neither cluster nor files, so a bad settings group is refused before key generation
  // starts.
  Status settings = render::CheckSettingsGroup(selection.settings);
  if (!settings) return settings.error();
  const render::ClusterAccess access = RenderAccess(services, !rotateCertificates);
  // The keys take longer than everything else up to the rendering. Those of
  // certificates that may be kept are made only once a secret offers none.
  const render::KeyPrefetch keys(
      render::ComponentCertificateCalls(selection, services.baseDirectory, access.keepCertificates));
  Status prerequisites = ValidateInit(services.cluster);
  if (!prerequisites) return prerequisites.error();
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, IsClientSideDryRun(dryRun));
  if (!validated) return validated.error();

  // Overwrites whatever the overrides say, so the caller's flag alone decides. It must precede the
  // rendering, which reads this record.
  cfg->Cassandra.Restore.Enabled = restore ? "true" : "false";

  Status namespaceReady = services.cluster.CheckNamespace(cfg->Namespace);
  if (!namespaceReady) return namespaceReady.error().Wrap("namespace not ready: ");
  // An empty function counts as false and is skipped; a failure from it ends the flow with nothing
  // rendered.
  if (beforeRendering) {
    Status asked = beforeRendering();
    if (!asked) return asked.error();
  }

  auto stream = render::GetComponentsManifest(selection, *cfg, services.baseDirectory, access);
  if (!stream) return stream.error();
  return RenderedComponents{std::move(*cfg), std::move(*stream)};
}

}  // namespace zorvan::operations

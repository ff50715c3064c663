/*
 * Applies the rendered components to the cluster through kubectl. The dry-run mode, prerequisites,
 * overrides, platform validation and namespace are checked in turn, and the first failure ends the
 * run. Only then is the manifest rendered, are leftover Istio resources removed and is the new
 * configuration applied. A failed apply does not bring the removed resources back.
 */
#include <string>
#include <vector>

#include "cloud/cumora_settings_validation.h"
#include "cluster/detectors.h"
#include "cluster/kubectl.h"
#include "cluster/queries.h"
#include "cluster/resource_group.h"
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "cmd/options.h"
#include "cmd/overrides_step.h"
#include "cmd/prerequisites.h"
#include "log/logger.h"
#include "log/output.h"
#include "render/template_sets.h"

namespace zorvan::cmd {
namespace {

struct OldResource {
  // By full name: the Kubernetes Gateway API has gateways of its own.
  const char* resource;
  const char* kind;      // as a deletion failure names them
  const char* listedAs;  // as the listing failure names them
};
// The last two columns only shape messages: a failed listing says "unable to retrieve gateways in
// ..." but "unable to retrieve virtualservice in ...", singular.
constexpr OldResource kOldResources[] = {
    {"gateways.networking.istio.io", "gateway", "gateways"},
    {"virtualservices.networking.istio.io", "virtualservice", "virtualservice"}};

// Older operator versions owned their gateways and virtual services through
// a ZorvanDeployment of the v1alpha1 API; the current ones do not clean
// those up.
Status RemoveOldIstioResources(const std::string& namespaceName, const std::string& dryRunMode) {
  auto orlan = cluster::OrlanInstalled();
  if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
  // Without Orlan this succeeds before any resource is listed.
  if (!*orlan) return Ok();
  log::Logger("cleansing older ZD's (v1alpha1) istio resources...");
  for (const auto& resource : kOldResources) {
    auto names = cluster::KubectlGetResourceNames(resource.resource, namespaceName,
                                                  cluster::OperatorApiVersion(), "ZorvanDeployment");
    if (!names) {
      return Error("unable to retrieve " + std::string(resource.listedAs) + " in " + namespaceName +
                   " namespace: " + names.error().message());
    }
    // An empty list is no failure. The first failed deletion returns at once, with earlier ones
    // already done; a later run lists the names afresh. For "web" in "prod" the message begins
    // "unable to delete gateway prod.web".
    for (const auto& name : *names) {
      Status deleted = cluster::KubectlDeleteResource(resource.resource, namespaceName, name, dryRunMode);
      if (!deleted) {
        return Error("unable to delete " + std::string(resource.kind) + " " + namespaceName + "." + name +
                     ": " + deleted.error().message());
      }
    }
  }
  return Ok();
}

}  // namespace

Status runApplyVelm(const BoundFlags& flags) {
  // Deletions take their own form of the dry-run mode, kept apart from options.dryRun, which goes
  // to the apply. A value that is refused ends the run before the prerequisites are looked at.
  auto deletionDryRun = DeletionDryRun(flags.apply.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  Status prerequisites = validateInit();
  if (!prerequisites) return prerequisites;
  DebugSwitch(flags.global, /*readVerbosity=*/true);
  const ApplyOptions options = ToApplyOptions(flags.global, flags.apply);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  const bool clientDryRun = IsClientSideDryRun(options.dryRun);
  Status validated = cloud::PlatformValidationGate(*cfg, clientDryRun);
  if (!validated) return validated;

  // The setting is text, not a bool, and the flag replaces whatever the overrides file said. This
  // has to come before rendering, which is handed cfg.
  cfg->Cassandra.Restore.Enabled = options.restore ? "true" : "false";

  Status namespaceReady = cluster::KubectlCheckNamespace(cfg->Namespace);
  if (!namespaceReady) return namespaceReady.error().Wrap("namespace not ready: ");

  // The old resources go only once their replacements have been rendered.
  auto stream = render::GetComponentsManifest(options.selection, *cfg);
  if (!stream) return stream.error();
  // A client-side dry run skips even the lookup of old resources. Other dry-run modes do enter,
  // and each deletion is passed the mode.
  if (!clientDryRun) {
    Status removed = RemoveOldIstioResources(cfg->Namespace, *deletionDryRun);
    if (!removed) return removed;
  }
  log::WriteStderr("\nInvoking \"kubectl apply\" with YAML config...\n\n");
  Status applied = cluster::KubectlApply(stream->pieces(), options.dryRun, options.printYaml,
                                         /*validate=*/true, options.verbosity);
  if (!applied) return applied.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

}  // namespace zorvan::cmd

#include <optional>
#include <string>

#include "cluster/resource_group.h"
#include "log/logger.h"
#include "operations/operations.h"
#include "operations/prune.h"
#include "operations/steps.h"

namespace zorvan::operations {
namespace {

struct OldResource {
  // By full name: the Kubernetes Gateway API has gateways of its own.
  const char* resource;
  const char* kind;      // as a deletion failure names them
  const char* listedAs;  // as the listing failure names them
};
constexpr OldResource kOldResources[] = {
    {"gateways.networking.istio.io", "gateway", "gateways"},
    {"virtualservices.networking.istio.io", "virtualservice", "virtualservice"}};

// Older operator versions owned their gateways and virtual services through
// a ZorvanDeployment of the v1alpha1 API; the current ones do not clean
// those up.
Status RemoveOldIstioResources(const Services& services, const std::string& namespaceName,
                               const std::string& dryRunMode) {
  ClusterClient& client = services.cluster;
  services.progress("cleansing older ZD's (v1alpha1) istio resources...\n");
  for (const auto& resource : kOldResources) {
    auto names = client.GetResourceNames(resource.resource, namespaceName, cluster::OperatorApiVersion(),
                                         "ZorvanDeployment");
    if (!names) {
      return Error("unable to retrieve " + std::string(resource.listedAs) + " in " + namespaceName +
                   " namespace: " + names.error().message());
    }
    for (const auto& name : *names) {
      Status deleted = client.DeleteResource(resource.resource, namespaceName, name, dryRunMode);
      if (!deleted) {
        return Error(std::string("unable to delete ")
                         .append(resource.kind)
                         .append(" ")
                         .append(namespaceName)
                         .append(".")
                         .append(name)
                         .append(": ")
                         .append(deleted.error().message()));
      }
    }
  }
  return Ok();
}

// Names on standard error, one line each, what apply --prune would remove;
// the apply has been made, so a failure to tell is a warning.
void NameWhatWouldGo(const Services& services, const PruneScope& scope, const text_template::Output& stream) {
  const auto warn = [](const Error& error) {
    log::Logger("warning: unable to list what apply --prune would remove: " + error.message());
  };
  auto objects = ListManifestObjects(stream.pieces());
  auto candidates = objects ? PruneCandidates(services.cluster, scope, *objects)
                            : Result<std::vector<cluster::LabelledObject>>(objects.error());
  if (!candidates) {
    warn(candidates.error());
    return;
  }
  for (const cluster::LabelledObject& object : *candidates) {
    services.writeStderr("would prune " + KubectlName(object.apiVersion, object.kind, object.name) +
                         " in namespace " + object.namespaceName + " (apply --prune removes it)\n");
  }
}

}  // namespace

Status Apply(const ApplyOptions& options, const Services& services) {
  auto deletionDryRun = DeletionDryRun(options.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  const bool cleanUp = !IsClientSideDryRun(options.dryRun);
  bool meshInstalled = false;
  // Asked before rendering, while the certificate keys are still being made.
  const auto askMesh = [&]() -> Status {
    if (!cleanUp) return Ok();
    auto orlan = services.cluster.OrlanInstalled();
    if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
    meshInstalled = *orlan;
    return Ok();
  };
  auto rendered = RenderComponents(options, options.selection, options.dryRun, options.restore,
                                   options.rotateCertificates, services, askMesh);
  if (!rendered) return rendered.error();
  const PruneScope scope = ScopeOf(options.selection, rendered->config);
  std::optional<cluster::PruneArguments> prune;
  if (options.prune) {
    auto objects = ListManifestObjects(rendered->stream.pieces());
    if (!objects) return objects.error().Wrap("unable to read the rendered manifests: ");
    auto arguments = KubectlPruning(scope, *objects);
    if (!arguments) return arguments.error();
    prune = std::move(*arguments);
  }
  // The old resources go only once their replacements have been rendered.
  if (meshInstalled) {
    Status removed = RemoveOldIstioResources(services, rendered->config.Namespace, *deletionDryRun);
    if (!removed) return removed;
  }
  services.progress("\nInvoking \"kubectl apply\" with YAML config...\n\n");
  Status applied = prune
                       ? services.cluster.ApplyPruning(rendered->stream.pieces(), options.dryRun,
                                                       options.printYaml, options.verbosity, *prune)
                       : services.cluster.Apply(rendered->stream.pieces(), options.dryRun, options.printYaml,
                                                /*validate=*/true, options.verbosity);
  if (!applied) return applied.error().Wrap("unable to exec kubectl: ");
  if (!prune) NameWhatWouldGo(services, scope, rendered->stream);
  return Ok();
}

}  // namespace zorvan::operations

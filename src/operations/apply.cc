#include <string>

#include "cluster/resource_group.h"
#include "operations/operations.h"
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
  // The old resources go only once their replacements have been rendered.
  if (meshInstalled) {
    Status removed = RemoveOldIstioResources(services, rendered->config.Namespace, *deletionDryRun);
    if (!removed) return removed;
  }
  services.progress("\nInvoking \"kubectl apply\" with YAML config...\n\n");
  Status applied = services.cluster.Apply(rendered->stream.pieces(), options.dryRun, options.printYaml,
                                          /*validate=*/true, options.verbosity);
  if (!applied) return applied.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

}  // namespace zorvan::operations

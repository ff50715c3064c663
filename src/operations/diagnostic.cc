/*
 * Applies the diagnostic collector's manifests to the cluster or deletes them from it. Both
 * operations check the dry-run value, load the overrides and render the templates first, so a
 * failed render returns before kubectl is invoked. Apply sends the rendered pieces as they are,
 * while delete passes them through OwnedPart and sends only what that returns.
 */
#include <set>
#include <string>

#include "operations/operations.h"
#include "operations/ownership.h"
#include "operations/steps.h"
#include "render/template_sets.h"

namespace zorvan::operations {

// The collector's certificates, if its templates make any, are made new on
// every run, as the command has no way to ask for new ones.
Status DiagnosticApply(const DiagnosticOptions& options, const Services& services) {
  auto checked = DeletionDryRun(options.dryRun);
  if (!checked) return checked.error();
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, IsClientSideDryRun(options.dryRun));
  if (!validated) return validated;
  auto stream = render::GetDiagnosticManifest(*cfg, services.baseDirectory,
                                              RenderAccess(services, /*keepCertificates=*/false));
  if (!stream) return stream.error();
  services.progress("\nInvoking \"kubectl apply\" with diagnostic YAML config...\n\n");
  // The callback captures by reference, so stream and options have to outlive its run; both live
  // in this frame or the caller's.
  return ApplyMarkingCreated(services.cluster, stream->pieces(), *checked, [&]() -> Status {
    Status applied = services.cluster.Apply(stream->pieces(), options.dryRun, options.printYaml,
                                            /*validate=*/false, options.verbosity);
    if (!applied) return applied.error().Wrap("unable to exec kubectl: ");
    return Ok();
  });
}

Status DiagnosticDelete(const DiagnosticOptions& options, const Services& services) {
  // Only the error is used here: a rejected dry-run value ends the command early, while the delete
  // below gets options.dryRun itself.
  auto checked = DeletionDryRun(options.dryRun);
  if (!checked) return checked.error();
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  auto rendered = render::GetDiagnosticYaml(*cfg, services.baseDirectory,
                                            RenderAccess(services, /*keepCertificates=*/false));
  if (!rendered) return rendered.error();
  std::set<std::string> reported;
  auto stream = OwnedPart(services.cluster, *rendered, services.writeStderr, reported);
  if (!stream) return stream.error();
  services.progress("\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n");
  // ManifestPieces is built from a pointer to this view, so the view needs a name and must live
  // until Delete returns.
  const std::string_view whole = *stream;
  Status deleted = services.cluster.Delete(cluster::ManifestPieces(&whole, 1), options.dryRun,
                                           /*printYaml=*/false, options.verbosity);
  if (!deleted) return deleted.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

}  // namespace zorvan::operations

/*
 * Compares the rendered components with the cluster through kubectl diff and turns the answer into
 * a status. With pruning asked for, the objects listed from the same rendered stream, together
 * with the selection's scope, give the prune arguments for the diff.
 */
#include <optional>

#include "operations/manifest_objects.h"
#include "operations/operations.h"
#include "operations/prune.h"
#include "operations/steps.h"

namespace zorvan::operations {

Status Diff(const DiffOptions& options, const Services& services) {
  // What apply would send without --dry-run and --restore; nothing is
  // cleaned up on the way.
  auto rendered = RenderComponents(options, options.selection, /*dryRun=*/"", /*restore=*/false,
                                   options.rotateCertificates, services);
  if (!rendered) return rendered.error();
  // Stays empty without options.prune, and that alone picks the plain diff below.
  std::optional<cluster::PruneArguments> prune;
  if (options.prune) {
    auto objects = ListManifestObjects(rendered->stream.pieces());
    if (!objects) return objects.error().Wrap("unable to read the rendered manifests: ");
    auto arguments = KubectlPruning(ScopeOf(options.selection, rendered->config), *objects);
    if (!arguments) return arguments.error();
    prune = std::move(*arguments);
  }
  services.progress("\nInvoking \"kubectl diff\" with YAML config...\n\n");
  auto changes = prune
                     ? services.cluster.DiffPruning(rendered->stream.pieces(), options.printYaml,
                                                    options.verbosity, *prune)
                     : services.cluster.Diff(rendered->stream.pieces(), options.printYaml, options.verbosity);
  if (!changes) return changes.error().Wrap("unable to exec kubectl: ");
  // Differences come back as a silent error, so a caller can tell them from no changes, which is
  // Ok.
  if (*changes) return Error::Silent(kChangesFound);
  return Ok();
}

}  // namespace zorvan::operations

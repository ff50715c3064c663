#include "operations/operations.h"
#include "operations/steps.h"

namespace zorvan::operations {

Status Diff(const DiffOptions& options, const Services& services) {
  // What apply would send without --dry-run and --restore; nothing is
  // cleaned up on the way.
  auto rendered = RenderComponents(options, options.selection, /*dryRun=*/"", /*restore=*/false,
                                   options.rotateCertificates, services);
  if (!rendered) return rendered.error();
  services.progress("\nInvoking \"kubectl diff\" with YAML config...\n\n");
  auto changes = services.cluster.Diff(rendered->stream.pieces(), options.printYaml, options.verbosity);
  if (!changes) return changes.error().Wrap("unable to exec kubectl: ");
  if (*changes) return Error::Silent(kChangesFound);
  return Ok();
}

}  // namespace zorvan::operations

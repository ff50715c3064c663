/*
 * Writes the encoded name of an organization or environment to stderr, and succeeds without output
 * when neither is given.
 */
#include "operations/operations.h"
#include "operations/steps.h"
#include "render/encoded_names.h"

namespace zorvan::operations {

Status Encode(const EncodeOptions& options, const Services& services) {
  SwitchDebug(options.debug);
  // The environment goes first: with both options set, only its name is written.
  if (!options.env.empty()) {
    if (options.org.empty()) return Error("please provide an org name using --org option");
    services.writeStderr(render::EnvScopeEncodedName(options.org, options.env) + "\n");
    return Ok();
  }
  if (!options.org.empty()) services.writeStderr(render::OrgScopeEncodedName(options.org) + "\n");
  return Ok();
}

}  // namespace zorvan::operations

/*
 * Writes the encoded name of an org, or of an environment within an org, to standard error.
 */
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "log/output.h"
#include "render/encoded_names.h"

namespace zorvan::cmd {

Status runEncode(const BoundFlags& flags) {
  DebugSwitch(flags.global, /*readVerbosity=*/false);
  const std::string& org = flags.encode.org;
  const std::string& env = flags.encode.env;
  // The environment is looked at first: with both given, just the environment's name is written.
  // With neither, nothing is written and the command succeeds.
  if (!env.empty()) {
    if (org.empty()) return Error("please provide an org name using --org option");
    log::WriteStderr(render::EnvScopeEncodedName(org, env) + "\n");
    return Ok();
  }
  if (!org.empty()) log::WriteStderr(render::OrgScopeEncodedName(org) + "\n");
  return Ok();
}

}  // namespace zorvan::cmd

#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "log/output.h"
#include "render/encoded_names.h"

namespace zorvan::cmd {

Status runEncode(Command& command, const std::vector<std::string>&) {
  DebugSwitch(command, /*readVerbosity=*/false);
  auto org = ReadString(command, "org");
  if (!org) return org.error();
  auto env = ReadString(command, "env");
  if (!env) return env.error();
  if (!env->empty()) {
    if (org->empty()) return Error("please provide an org name using --org option");
    log::WriteStderr(render::EnvScopeEncodedName(*org, *env) + "\n");
    return Ok();
  }
  if (!org->empty()) log::WriteStderr(render::OrgScopeEncodedName(*org) + "\n");
  return Ok();
}

}  // namespace zorvan::cmd

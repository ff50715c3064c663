/*
 * Implements the small steps that command handlers share: setting the debug switch and
 * interpreting the dry-run value through the cluster code.
 */
#include "cmd/handler_steps.h"

#include "cluster/kubectl.h"
#include "log/logger.h"

namespace zorvan::cmd {

// Turns the switch on but never off, so an earlier setting survives.
void DebugSwitch(const GlobalFlags& global, bool readVerbosity) {
  if (global.verbose) log::DebugEnabled = true;
  if (readVerbosity && global.v > 0) log::DebugEnabled = true;
}

bool IsClientSideDryRun(std::string_view dryRun) {
  return cluster::IsClientDryRun(dryRun);
}

Result<std::string> DeletionDryRun(std::string_view dryRun) {
  auto mode = cluster::DryRunMode(dryRun);
  if (!mode) return mode.error();
  return std::string(*mode);
}

}  // namespace zorvan::cmd

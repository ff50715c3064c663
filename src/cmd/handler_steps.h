#pragma once

#include <string>
#include <string_view>

#include "cmd/options.h"
#include "result/result.h"

namespace zorvan::cmd {

// Steps that the command handlers share.

// Turns the debug switch on from --verbose and, when readVerbosity, from
// --v > 0.
void DebugSwitch(const GlobalFlags& global, bool readVerbosity);

// Only "true" and "client", exactly, ask for a client-side dry run.
bool IsClientSideDryRun(std::string_view dryRun);

// The dry run that the deletions a command makes on its way copy: "",
// "client" or "server", from the --dry-run value. Fails for a value that kubectl would
// refuse, so that a command refuses it before anything runs.
Result<std::string> DeletionDryRun(std::string_view dryRun);

}  // namespace zorvan::cmd

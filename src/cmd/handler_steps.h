#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/command.h"
#include "result/result.h"

namespace zorvan::cmd {

// Steps that the command handlers share.

// The value of --file-override-config, or "overrides.yaml" when it cannot be
// read.
std::string OverridesPath(Command& command);

// Turns the debug switch on from --verbose and, when readVerbosity, from
// --v > 0. Returns the verbosity level for kubectl (0 when --v is not read or
// cannot be read).
int DebugSwitch(Command& command, bool readVerbosity);

// Only "true" and "client", exactly, ask for a client-side dry run.
bool IsClientSideDryRun(std::string_view dryRun);

// The dry run that the deletions a command makes on its way copy: "",
// "client" or "server", from --dry-run. Fails for a value that kubectl would
// refuse, so that a command refuses it before anything runs.
Result<std::string> DeletionDryRun(Command& command);

// Flag reads whose failure ends the handler with "<read failure>: <help text>".
Result<bool> ReadBool(Command& command, std::string_view name);
Result<std::string> ReadString(Command& command, std::string_view name);

// Flag reads whose failure is ignored: the zero value instead.
bool ReadBoolOrFalse(Command& command, std::string_view name);
std::string ReadStringOrEmpty(Command& command, std::string_view name);

}  // namespace zorvan::cmd

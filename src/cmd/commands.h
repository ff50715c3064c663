#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "result/result.h"

namespace zorvan::cmd {

// The zorvanctl command tree with its global flags.
std::unique_ptr<Command> NewRootCommand();

// Runs zorvanctl over the process arguments; returns the exit status.
int Execute(int argc, char** argv);

// Handlers.
Status runInit(Command& command, const std::vector<std::string>& args);
Status runApplyVelm(Command& command, const std::vector<std::string>& args);
Status runDelete(Command& command, const std::vector<std::string>& args);
Status RunVersion(Command& command, const std::vector<std::string>& args);
Status runCheckReady(Command& command, const std::vector<std::string>& args);
Status runEncode(Command& command, const std::vector<std::string>& args);
Status runDiagnostic(Command& command, const std::vector<std::string>& args);
Status runDiagnosticDelete(Command& command, const std::vector<std::string>& args);

}  // namespace zorvan::cmd

#pragma once

#include <memory>
#include <string>

#include "cmd/command.h"

namespace zorvan::cmd {

// The description (long, else short) followed by the usage block.
std::string HelpText(Command& command);
// Usage, sub-commands, flags, global flags and the closing hint.
std::string UsageText(Command& command);

// The "help [command]" command that every tree with sub-commands carries.
std::unique_ptr<Command> NewHelpCommand(const std::string& programName);

}  // namespace zorvan::cmd

#pragma once

#include <memory>

#include "cmd/command.h"

namespace zorvan::cmd {

// "completion bash|zsh|fish": prints the completion script of a shell.
std::unique_ptr<Command> NewCompletionCommand();

// The hidden "__complete WORDS...", which the scripts call: prints the
// candidates for the last word.
std::unique_ptr<Command> NewCompleteCommand();

}  // namespace zorvan::cmd

#pragma once

#include <string_view>

#include "result/result.h"

namespace zorvan::cmd {

// The completion script for "bash", "zsh" or "fish".
Result<std::string_view> CompletionScript(std::string_view shell);

}  // namespace zorvan::cmd

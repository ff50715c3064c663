#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::cluster {

// Finds a program by name in the directories of $PATH, in order, as the
// first executable regular file of that name. Failures read
// `exec: "kubectl": executable file not found in $PATH`.
Result<std::string> LookPath(std::string_view name);

}  // namespace zorvan::cluster

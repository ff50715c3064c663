#pragma once

#include <string>

#include "config/config.h"
#include "result/result.h"

namespace zorvan::cmd {

// The defaults file beside the template directories, and the user's
// overrides laid over it: "unable to load configuration: ..." on failure.
Result<config::Config> LoadOverrides(const std::string& overridesPath);

}  // namespace zorvan::cmd

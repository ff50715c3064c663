#pragma once

// Whole-file reads and status queries whose failures read as users know them:
// "open overrides.yaml: no such file or directory".

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::config {

// The whole file; fails with "open PATH: REASON" or "read PATH: REASON".
Result<std::string> ReadWholeFile(std::string_view path);

// Whether the path can be queried; fails with "stat PATH: REASON".
Status CheckExists(std::string_view path);

}  // namespace zorvan::config

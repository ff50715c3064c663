#pragma once

#include <string>

#include "config/config.h"
#include "result/result.h"

namespace zorvan::render {

// The URL of the HTTP forward proxy of the overrides, or the empty text when
// none is configured.
Result<std::string> getHTTPProxyURL(const config::Config& config);

}  // namespace zorvan::render

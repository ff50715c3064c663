#pragma once

#include <string>

#include "config/config.h"
#include "result/result.h"

namespace zorvan::render {

// The diagnostic collector's properties text, Base64-encoded: the diagnostic
// settings as one JSON property, then the component's extra properties in
// ascending key order.
Result<std::string> getDiagnosticConfig(const config::Config& config);

// The JSON of the diagnostic settings, as carried in the properties text.
std::string DiagnosticConfigJson(const config::Config& config);

}  // namespace zorvan::render

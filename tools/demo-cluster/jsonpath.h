#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result/result.h"

namespace zorvan::demo {

// The small part of the client's JSONPath templates that scripts use: text
// outside braces is copied, and each {.field.field} is replaced by the value
// at that path (text as it is, anything else as JSON).
Result<std::string> RenderJsonPath(std::string_view path_template, const nlohmann::json& object);

}  // namespace zorvan::demo

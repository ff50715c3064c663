#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "result/result.h"

namespace zorvan::cluster {

// Parses kubectl's JSON output as a whole; the error is the parser's reason.
Result<nlohmann::json> ParseJson(std::string_view text);

// The member `key` of `object` if `object` is an object holding it, else null.
const nlohmann::json* Member(const nlohmann::json& object, const char* key);

// The text of `value` if it is a JSON string, else null.
const std::string* Text(const nlohmann::json* value);

}  // namespace zorvan::cluster

#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zorvan::demo {

// An object as the client prints it in YAML: keys in order, two spaces of
// indentation, sequences in a mapping not indented further, texts quoted
// only where they would read back as something else, multi-line texts as
// literal blocks.
std::string WriteYaml(const nlohmann::json& value);

}  // namespace zorvan::demo

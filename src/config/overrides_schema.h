#pragma once

#include <string>

namespace zorvan::config {

// A JSON Schema (draft-07, what YAML language servers read) of the
// overrides file, written from the record description: every key with the
// values its decoding accepts and its kind and template field as the
// description, the values that the templates' checks accept where they are
// fixed, and no other keys except in free-form maps. Ends with a line feed.
std::string OverridesJsonSchema();

}  // namespace zorvan::config

#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zorvan::demo {

// What the API server finds wrong with a custom resource under the
// structural openAPIV3Schema of its definition, in its own words:
//   unknown   "spec.replcas" (fields the schema neither names nor preserves;
//             strict field validation refuses them)
//   invalid   "spec.replicas: Invalid value: \"string\": spec.replicas in body
//             must be of type integer: \"string\"", "spec.tls: Required
//             value", "spec.tls.mode: Unsupported value: ..."
// metadata is left to the server's own checks.
struct SchemaFindings {
  std::vector<std::string> unknown;
  std::vector<std::string> invalid;
};

SchemaFindings CheckAgainstSchema(const nlohmann::json& schema, const nlohmann::json& object);

}  // namespace zorvan::demo

#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::kube {

// One value that the schema refuses, at its field path ("spec.tls.mode",
// "spec.hosts[2]"), in the API server's words: "Required value",
// "Unsupported value: ...", "Invalid value: \"string\": spec.replicas in
// body must be of type integer: \"string\"".
struct SchemaFinding {
  std::string path;
  std::string message;
};

// What the API server finds wrong with a custom resource under the
// structural openAPIV3Schema of its definition:
//   unknown   field paths that the schema neither names nor preserves
//             (strict field validation refuses them)
//   invalid   values of the wrong type, outside an enum, a pattern, a
//             length, a minimum or maximum; missing required fields
// apiVersion, kind and metadata are left to the server's own checks. Fields
// come in the order of their names.
struct SchemaFindings {
  std::vector<std::string> unknown;
  std::vector<SchemaFinding> invalid;

  bool empty() const { return unknown.empty() && invalid.empty(); }
};

// Checks objects, compiling each pattern of the schemas once for all of
// them.
class SchemaChecker {
 public:
  SchemaChecker();
  ~SchemaChecker();
  SchemaChecker(const SchemaChecker&) = delete;
  SchemaChecker& operator=(const SchemaChecker&) = delete;

  SchemaFindings Check(const nlohmann::json& schema, const nlohmann::json& object);

  struct Patterns;  // each pattern's compiled form

 private:
  std::unique_ptr<Patterns> patterns_;
};

SchemaFindings CheckAgainstSchema(const nlohmann::json& schema, const nlohmann::json& object);

}  // namespace zorvan::kube

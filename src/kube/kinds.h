#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::kube {

// What the cluster knows about one kind of object.
struct ResourceType {
  std::string group;  // empty for the core group
  std::string kind;
  std::string plural;
  std::string singular;
  std::vector<std::string> short_names;
  bool namespaced = true;
  std::vector<std::string> versions;  // served versions; empty: any version (built-in kinds)

  // "deployment.apps", "namespace": how the client names an object's type in
  // its answers.
  std::string DisplayName() const;
  // "deployments.apps", "namespaces": the resource as NotFound errors name it.
  std::string QualifiedPlural() const;
  // Whether a command-line word (deploy, Deployment, deployments.apps, ...)
  // names this type.
  bool MatchesWord(std::string_view word) const;
};

// The group of an apiVersion text: "apps/v1" -> "apps", "v1" -> "".
std::string GroupOf(std::string_view api_version);
std::string VersionOf(std::string_view api_version);

// Groups served by the API server itself; every kind in them is known.
bool IsBuiltInGroup(std::string_view group);

// The built-in kinds with their names and scope.
const std::vector<ResourceType>& BuiltInTypes();

// A built-in group's kind missing from the table: plural made by the usual
// English rules, namespaced.
ResourceType GuessBuiltInType(std::string_view group, std::string_view kind);

// The type a stored CustomResourceDefinition describes, or nothing when the
// definition is malformed.
std::optional<ResourceType> TypeFromDefinition(const nlohmann::json& definition);

// The openAPIV3Schema that a CustomResourceDefinition gives one of its
// versions, or null when it names no such version or gives it none.
const nlohmann::json* VersionSchema(const nlohmann::json& definition, std::string_view version);

std::string ToLower(std::string_view text);

}  // namespace zorvan::kube

#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "kube/kinds.h"
#include "object_store.h"
#include "result/result.h"

namespace zorvan::demo {

// Marks a state directory as a demo cluster's, so that a fresh start only
// ever clears a directory this tool made.
inline constexpr std::string_view kMarkerFile = ".zorvan-demo-cluster";

// The simulated cluster: its stored objects and the kinds it knows (the
// built-in ones and those of the stored custom resource definitions).
class Cluster {
 public:
  static Result<Cluster> Open(const std::filesystem::path& root);

  ObjectStore& store() { return store_; }
  const ObjectStore& store() const { return store_; }

  // The type of a manifest's apiVersion and kind, or nothing when the
  // cluster does not serve it.
  std::optional<kube::ResourceType> TypeOf(std::string_view api_version, std::string_view kind) const;
  // The type a command-line word names (crd, deployment/x, zorvanredis).
  Result<kube::ResourceType> TypeNamed(std::string_view word) const;

  // Keep the known kinds in step with stored definitions.
  void DefinitionStored(const nlohmann::json& definition);
  void DefinitionRemoved(const std::string& name);

  // The openAPIV3Schema of a stored definition's version, if it has one.
  const nlohmann::json* SchemaOf(const kube::ResourceType& type, std::string_view version) const;

  ObjectKey KeyOf(const kube::ResourceType& type, std::string namespace_name, std::string name) const;

 private:
  explicit Cluster(const std::filesystem::path& root) : store_(root) {}

  ObjectStore store_;
  std::map<std::string, kube::ResourceType> custom_types_;  // by definition name
  std::map<std::string, nlohmann::json> definitions_;       // by definition name
};

const kube::ResourceType& DefinitionType();
const kube::ResourceType& NamespaceType();

// The current time as the API server writes it (RFC 3339, UTC, seconds).
std::string NowTimestamp();

}  // namespace zorvan::demo

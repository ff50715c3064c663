/*
 * Opens a demo cluster from its state directory and answers which resource types it knows. Open
 * loads the stored definitions, fills two maps with their types and full texts, and then moves
 * pending namespace deletions forward. Lookups by apiVersion and kind or by command-line word
 * combine the built-in table with those maps. Whoever stores or removes a definition later must
 * call DefinitionStored or DefinitionRemoved, or the lookups keep answering from the old state.
 */
#include "cluster.h"

#include <ctime>
#include <system_error>

#include "kube/json_fields.h"
#include "namespace_lifecycle.h"

namespace zorvan::demo {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const kube::ResourceType& BuiltInNamed(std::string_view kind) {
  for (const kube::ResourceType& type : kube::BuiltInTypes()) {
    if (type.kind == kind) return type;
  }
  // The result is a reference, so the fallback is static and stays valid after the return.
  static const kube::ResourceType none;
  return none;
}

}  // namespace

const kube::ResourceType& DefinitionType() {
  return BuiltInNamed("CustomResourceDefinition");
}
const kube::ResourceType& NamespaceType() {
  return BuiltInNamed("Namespace");
}

std::string NowTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Fills a local structure instead of the shared one that gmtime returns.
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Result<Cluster> Cluster::Open(const fs::path& root) {
  std::error_code error;
  // With the error code argument the test does not throw; a directory that cannot be examined
  // counts as having no cluster.
  if (!fs::exists(root / kMarkerFile, error)) {
    return Error("no demo cluster in " + root.string() + ": start one with \"demo-kubectl demo-init\"");
  }
  Cluster cluster(root);
  const kube::ResourceType& crd = DefinitionType();
  Result<std::vector<json>> definitions = cluster.store_.List(crd.group, crd.kind, std::string());
  if (!definitions) return definitions.error();
  for (const json& definition : *definitions) cluster.DefinitionStored(definition);
  // Comes after the definitions are registered, so the custom kinds are known while deletions
  // advance.
  if (Status advanced = AdvanceNamespaceDeletions(cluster); !advanced) return advanced.error();
  return cluster;
}

void Cluster::DefinitionStored(const json& definition) {
  std::optional<kube::ResourceType> type = kube::TypeFromDefinition(definition);
  const std::string name = kube::TextAt(kube::ObjectAt(definition, "metadata"), "name");
  // A definition that yields no type is ignored, and an entry already held under its name stays.
  // Both maps change together, so they hold the same names.
  if (type) {
    custom_types_[name] = std::move(*type);
    definitions_[name] = definition;
  }
}

const json* Cluster::SchemaOf(const kube::ResourceType& type, std::string_view version) const {
  for (const auto& [name, definition] : definitions_) {
    const json& spec = kube::ObjectAt(definition, "spec");
    if (kube::TextAt(spec, "group") != type.group ||
        kube::TextAt(kube::ObjectAt(spec, "names"), "kind") != type.kind)
      continue;
    // The first definition with this group and kind decides, whatever the lookup of the version
    // returns; later ones are not tried.
    return kube::VersionSchema(definition, version);
  }
  return nullptr;
}

void Cluster::DefinitionRemoved(const std::string& name) {
  custom_types_.erase(name);
  definitions_.erase(name);
}

std::optional<kube::ResourceType> Cluster::TypeOf(std::string_view api_version, std::string_view kind) const {
  const std::string group = kube::GroupOf(api_version);
  const std::string version = kube::VersionOf(api_version);
  // For built-in groups the version is not compared, and a kind missing from the table is left to
  // the guess. Custom definitions are not consulted for them.
  if (kube::IsBuiltInGroup(group)) {
    for (const kube::ResourceType& type : kube::BuiltInTypes()) {
      if (type.group == group && type.kind == kind) return type;
    }
    return kube::GuessBuiltInType(group, kind);
  }
  for (const auto& [name, type] : custom_types_) {
    if (type.group != group || type.kind != kind) continue;
    // A custom kind must also serve the version asked for: if it lists only v1, a manifest with
    // v1beta1 finds no type.
    for (const std::string& served : type.versions) {
      if (served == version) return type;
    }
  }
  return std::nullopt;
}

Result<kube::ResourceType> Cluster::TypeNamed(std::string_view word) const {
  // Built-in types are tried first, so they win when a custom type answers to the same word.
  for (const kube::ResourceType& type : kube::BuiltInTypes()) {
    if (type.MatchesWord(word)) return type;
  }
  for (const auto& [name, type] : custom_types_) {
    if (type.MatchesWord(word)) return type;
  }
  return Error("the server doesn't have a resource type \"" + std::string(word) + "\"");
}

ObjectKey Cluster::KeyOf(const kube::ResourceType& type, std::string namespace_name, std::string name) const {
  // The namespace is dropped for cluster-wide types, so a caller that passes default still gets
  // the one key such an object has.
  return ObjectKey{type.group, type.kind, type.namespaced ? std::move(namespace_name) : std::string(),
                   std::move(name)};
}

}  // namespace zorvan::demo

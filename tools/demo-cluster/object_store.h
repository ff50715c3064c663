#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace zorvan::demo {

// Identity of a stored object. Cluster-scoped objects have an empty
// namespace.
struct ObjectKey {
  std::string group;
  std::string kind;
  std::string namespace_name;
  std::string name;
};

// The simulated cluster's objects, one JSON file each:
//   <root>/objects/<group>/<kind>/<namespace>/<name>.json
// with "_core" for the core group and "_cluster" for cluster-scoped objects.
// Every part is percent-encoded, so no name from a manifest can leave the
// directory.
class ObjectStore {
 public:
  explicit ObjectStore(std::filesystem::path root) : root_(std::move(root)) {}

  Result<std::optional<nlohmann::json>> Load(const ObjectKey& key) const;
  Status Save(const ObjectKey& key, const nlohmann::json& object);
  // Whether there was something to remove.
  Result<bool> Remove(const ObjectKey& key);
  // Objects of one kind, in one namespace or (nullopt) in all, ordered by
  // namespace and name.
  Result<std::vector<nlohmann::json>> List(const std::string& group, const std::string& kind,
                                           const std::optional<std::string>& namespace_name) const;
  // Removes every object of a namespace, or every object of a kind.
  Status RemoveNamespaceContents(const std::string& namespace_name);
  Status RemoveKind(const std::string& group, const std::string& kind);

  std::filesystem::path objects_dir() const;

 private:
  std::filesystem::path KindDir(const std::string& group, const std::string& kind) const;
  std::filesystem::path PathOf(const ObjectKey& key) const;

  std::filesystem::path root_;
};

// Percent-encodes every byte other than letters, digits, "." and "-".
std::string EncodePathPart(std::string_view text);

}  // namespace zorvan::demo

/*
 * Works out which stored objects a pruning apply is to remove, without removing them itself. It
 * notes the namespaces and identities of the applied manifests, then goes through the allow-list,
 * lists the stored objects of each kind and keeps those that match the selector and were not
 * applied. Any failure gives up the whole plan, so a caller never gets a partial one.
 */
#include "prune_plan.h"

#include <set>

#include "kube/json_fields.h"
#include "label_selector.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

// The client's own list when --prune-allowlist names none.
const std::vector<std::string>& DefaultAllowlist() {
  // Entries read group/version/kind, with "core" for the empty group. PlanPrune takes them in
  // order, so this order carries over to the plan.
  static const std::vector<std::string> kinds = {"core/v1/ConfigMap",
                                                 "core/v1/Endpoints",
                                                 "core/v1/Namespace",
                                                 "core/v1/PersistentVolumeClaim",
                                                 "core/v1/PersistentVolume",
                                                 "core/v1/Pod",
                                                 "core/v1/ReplicationController",
                                                 "core/v1/Secret",
                                                 "core/v1/Service",
                                                 "batch/v1/Job",
                                                 "batch/v1/CronJob",
                                                 "networking.k8s.io/v1/Ingress",
                                                 "apps/v1/DaemonSet",
                                                 "apps/v1/Deployment",
                                                 "apps/v1/ReplicaSet",
                                                 "apps/v1/StatefulSet"};
  return kinds;
}

// The version is no part of the identity, so an object applied under one version is still
// recognised when the allow-list names another.
std::string Identity(const ObjectKey& key) {
  return key.group + "/" + key.kind + "/" + key.namespace_name + "/" + key.name;
}

}  // namespace

Result<std::vector<Manifest>> PlanPrune(const Cluster& cluster, const Invocation& invocation,
                                        const std::vector<Manifest>& applied) {
  Result<LabelSelector> selector = LabelSelector::Parse(invocation.selector);
  if (!selector) return selector.error();
  std::set<std::string> visited;
  std::set<std::string> held;
  for (const Manifest& manifest : applied) {
    // Only namespaced objects mark a namespace as visited. An apply of nothing but cluster-scoped
    // objects therefore prunes no namespaced kind, not even within a Namespace it applied.
    if (manifest.type.namespaced) visited.insert(manifest.key.namespace_name);
    held.insert(Identity(manifest.key));
  }
  const std::vector<std::string>& allowlist =
      invocation.prune_allowlist.empty() ? DefaultAllowlist() : invocation.prune_allowlist;
  std::vector<Manifest> pruned;
  std::set<std::string> seen;  // a kind named twice is looked through once
  for (const std::string& entry : allowlist) {
    if (!seen.insert(entry).second) continue;
    // For "apps/v1/Deployment" the slashes are at 4 and 7, giving group "apps", version "v1" and
    // api_version "apps/v1". For "core/v1/Pod" the group becomes empty and api_version is just
    // "v1".
    const size_t first = entry.find('/');
    const size_t second = entry.find('/', first + 1);
    const std::string group = entry.substr(0, first) == "core" ? "" : entry.substr(0, first);
    const std::string version = entry.substr(first + 1, second - first - 1);
    const std::string kind = entry.substr(second + 1);
    std::string api_version = group;
    if (!group.empty()) api_version += '/';
    api_version += version;
    const std::optional<kube::ResourceType> type = cluster.TypeOf(api_version, kind);
    if (!type) {
      std::string message = "error retrieving RESTMappings to prune: no matches for kind \"";
      message.append(kind).append("\" in version \"").append(api_version).append("\"");
      return Error(message);
    }
    std::vector<std::optional<std::string>> places;
    if (type->namespaced) {
      places.assign(visited.begin(), visited.end());
    } else {
      // An empty string, not nullopt: List then reads just the cluster-scoped directory.
      places.emplace_back(std::string());
    }
    for (const std::optional<std::string>& place : places) {
      Result<std::vector<json>> stored = cluster.store().List(type->group, type->kind, place);
      if (!stored) return stored.error();
      for (json& object : *stored) {
        if (!selector->Matches(object)) continue;
        // Built before the object is moved into the manifest below, because the name is read from
        // it.
        ObjectKey key = cluster.KeyOf(*type, type->namespaced ? *place : std::string(),
                                      kube::TextAt(kube::ObjectAt(object, "metadata"), "name"));
        // Compared by identity, not content, so an applied object is kept however its stored form
        // differs.
        if (held.contains(Identity(key))) continue;
        pruned.push_back(Manifest{*type, std::move(key), std::move(object)});
      }
    }
  }
  return pruned;
}

}  // namespace zorvan::demo

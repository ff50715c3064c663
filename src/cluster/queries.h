#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::cluster {

struct PodCondition {
  std::string type;
  std::string status;
  std::string reason;
};

struct Pod {
  std::string name;
  std::string namespace_name;
  std::vector<PodCondition> conditions;
};

// Fails when the namespace does not exist or is being removed; any other
// answer of kubectl, including none at all, lets it pass.
Status KubectlCheckNamespace(std::string_view namespace_name);

// The pods of a namespace, in the order kubectl lists them.
Result<std::vector<Pod>> KubectlGetPods(std::string_view namespace_name);

// The names of the deployments of a namespace.
Result<std::vector<std::string>> KubectlGetDeploymentNames(std::string_view namespace_name);

// The names of the resources of a kind in a namespace that have an owner
// matching the filters (an empty filter matches any owner; both empty: every
// resource, owned or not). A resource is named once per owner reference that
// passes.
Result<std::vector<std::string>> KubectlGetResourceNames(std::string_view kind,
                                                         std::string_view namespace_name,
                                                         std::string_view owner_api_version,
                                                         std::string_view owner_kind);

// Deletes one resource if it exists; kubectl's output goes to standard error.
// An empty namespace passes no "-n".
Status KubectlDeleteResource(std::string_view kind, std::string_view namespace_name, std::string_view name);

}  // namespace zorvan::cluster

#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cluster/connection.h"
#include "result/result.h"

namespace zorvan::cluster {

// What kubectl's own pruning is told: the label selector of the objects
// that an apply owns, and the kinds it looks through, as
// "group/version/Kind" ("core" for the core group).
struct PruneArguments {
  std::string selector;
  std::vector<std::string> allowlist;
};

// "--prune", "--selector=...", then one "--prune-allowlist=..." per kind.
std::vector<std::string> PruneFlags(const PruneArguments& prune);

// An object as a label query finds it.
struct LabelledObject {
  std::string apiVersion;
  std::string kind;
  std::string name;
  std::string namespaceName;
  std::vector<std::pair<std::string, std::string>> labels;

  bool operator==(const LabelledObject&) const = default;
};

// The objects of the types ("Secret", "ZorvanRoute.v1alpha1.zorvan.io") in
// a namespace that the selector matches: one
// `kubectl get TYPE,TYPE... -n NAMESPACE --selector=SELECTOR -o json`.
Result<std::vector<LabelledObject>> KubectlGetLabelled(const Connection& connection,
                                                       std::string_view namespaceName,
                                                       const std::vector<std::string>& types,
                                                       std::string_view selector);

}  // namespace zorvan::cluster

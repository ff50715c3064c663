#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cluster/connection.h"
#include "result/result.h"

namespace zorvan::cluster {

// The annotation that zorvanctl puts on the namespaces and cluster-wide
// objects it creates, and only on those: an uninstall deletes no such object
// without it.
inline constexpr std::string_view kCreatedByAnnotation = "zorvan.io/created-by";
inline constexpr std::string_view kCreatedByValue = "zorvanctl";

// An object as a manifest names it.
struct ObjectRef {
  std::string apiVersion;
  std::string kind;
  std::string name;

  bool operator==(const ObjectRef&) const = default;
};

// An object that exists, and whether it carries zorvanctl's mark.
struct LiveObject {
  ObjectRef ref;
  bool createdByZorvanctl = false;

  bool operator==(const LiveObject&) const = default;
};

// How kubectl is told an object's type: "Namespace", or
// "ClusterRole.v1.rbac.authorization.k8s.io" with the group, so that a kind
// that several groups define stays the one the manifest means.
std::string TypeArgument(const ObjectRef& ref);

// Those of the objects that exist, as the cluster returns them: one
// `kubectl get TYPE/NAME... --ignore-not-found -o json`.
Result<std::vector<LiveObject>> KubectlGetObjects(const Connection& connection,
                                                  const std::vector<ObjectRef>& refs);

// Marks the objects as created by zorvanctl: one `kubectl annotate`.
Status KubectlMarkCreated(const Connection& connection, const std::vector<ObjectRef>& refs);

}  // namespace zorvan::cluster

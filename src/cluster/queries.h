#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cluster/connection.h"
#include "cluster/process.h"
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

// Fails when the namespace does not exist, is being removed, or kubectl
// cannot tell (it fails or cannot be started).
Status KubectlCheckNamespace(const Connection& connection, std::string_view namespace_name);

// The pods of a namespace, in the order kubectl lists them.
Result<std::vector<Pod>> KubectlGetPods(const Connection& connection, std::string_view namespace_name);

class PodSink;
// The same, each pod handed to `sink` as kubectl's output arrives.
Status KubectlReadPods(const Connection& connection, std::string_view namespace_name, PodSink& sink);

// The names of the deployments of a namespace.
Result<std::vector<std::string>> KubectlGetDeploymentNames(const Connection& connection,
                                                           std::string_view namespace_name);

// The names of the resources of a kind in a namespace that have an owner
// matching the filters (an empty filter matches any owner; both empty: every
// resource, owned or not). A resource is named once per owner reference that
// passes.
Result<std::vector<std::string>> KubectlGetResourceNames(const Connection& connection, std::string_view kind,
                                                         std::string_view namespace_name,
                                                         std::string_view owner_api_version,
                                                         std::string_view owner_kind);

// Deletes one resource if it exists; kubectl's output goes to standard error.
// An empty namespace passes no "-n". A dry-run mode ("client" or "server",
// see DryRunMode) makes it a dry run; empty deletes for real.
Status KubectlDeleteResource(const Connection& connection, std::string_view kind,
                             std::string_view namespace_name, std::string_view name,
                             std::string_view dry_run_mode);

// The line of kubectl's error stream that says why it failed: the last one
// that is not a line of its log, else the last one; empty for none.
std::string_view OneLineReason(std::string_view error_text);

// A failed query's cause followed by kubectl's reason on one line; a time-out
// alone.
Error QueryFailure(const RunFailure& failure, std::string_view error_text);

// Kubectl's reason on one line; the cause when it gave none, or timed out.
Error QueryReason(const RunFailure& failure, std::string_view error_text);

}  // namespace zorvan::cluster

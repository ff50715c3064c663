#pragma once

#include <string>
#include <string_view>

#include "cluster/connection.h"
#include "result/result.h"

namespace zorvan::cluster {

// What keeps the installation from being ready: one resource (its kind as
// kubectl names it, and its name) and why, in a few words ("state: creating").
struct Pending {
  std::string kind;
  std::string name;
  std::string reason;

  bool operator==(const Pending&) const = default;
};

// A readiness check's answer: `status` fails with the check's message when
// something is not ready or its state cannot be read; `pending` then names it.
struct Readiness {
  Status status;
  Pending pending;
};

// Examines every pod of the namespaces cert-manager, istio-system,
// zorvan-system and `namespace_name`. A pod is not ready when its containers
// are not ready, or when it has no ContainersReady condition and has not
// finished its work (it waits to be scheduled); the runtime's own namespaces
// (zorvan-system and `namespace_name`) are not ready when they hold no pod.
// With the format "junit" writes a JUnit document of what is not ready to
// standard error and succeeds; with any other format fails when something is
// not ready, naming the first of them.
Readiness KubectlCheckReady(const Connection& connection, std::string_view namespace_name,
                            std::string_view format);

// Whether one resource is running, from its status; a resource that does not
// exist, or an answer that holds no object, is not running.
Result<bool> IsRunning(const Connection& connection, std::string_view kind, std::string_view namespace_name,
                       std::string_view name);

// The checks of one component each: not ready when its resource is not
// running, and also when it does not exist ("... is not installed in
// namespace ..."). The caller leaves out the components that the overrides
// switch off.
Readiness CheckReadyController(const Connection& connection);
Readiness CheckReadyDatastore(const Connection& connection, std::string_view namespace_name);
Readiness CheckReadyTelemetry(const Connection& connection, std::string_view namespace_name);
Readiness CheckReadyRedis(const Connection& connection, std::string_view namespace_name);
Readiness CheckReadyOrg(const Connection& connection, std::string_view namespace_name, std::string_view name);
Readiness CheckReadyEnv(const Connection& connection, std::string_view namespace_name, std::string_view name);

}  // namespace zorvan::cluster

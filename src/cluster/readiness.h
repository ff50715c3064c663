#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// One thing that a readiness check looked at, and what it found.
struct Checked {
  std::string kind;  // as kubectl names it: "deployment", "zorvanenvironment", "pod", "namespace"
  std::string namespace_name;
  std::string name;
  bool ready = false;
  // A resource: "running", "not running", "not installed" or "unknown" (its
  // state could not be read). A pod: "ready", "completed" or "not ready". A
  // namespace: "no pods" (one of the runtime's own without any), "unknown"
  // (its pods could not be listed).
  std::string state;
  std::string reason;  // why it is not ready, in a few words; empty when it is

  bool operator==(const Checked&) const = default;
};

// A readiness check's answer: `status` fails with the check's message when
// something is not ready or its state cannot be read; `pending` then names it.
// `checked` holds the resource that a component check looked at, and every
// pod and empty namespace of the pod report when it was asked for them.
struct Readiness {
  Status status;
  Pending pending;
  std::vector<Checked> checked;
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

// The pod report's verdict as with a format other than "junit", with every
// pod and every runtime namespace that holds none in `checked`, in the order
// read. A namespace whose pods cannot be listed ends the report, with an entry
// of its own (state "unknown").
Readiness KubectlPodStates(const Connection& connection, std::string_view namespace_name);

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

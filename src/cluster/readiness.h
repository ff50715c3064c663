#pragma once

#include <string_view>

#include "result/result.h"

namespace zorvan::cluster {

// Examines every pod of the namespaces cert-manager, istio-system,
// zorvan-system and `namespace_name`. With the format "junit" writes a JUnit
// document of the pods whose containers are not ready to standard error and
// succeeds; with any other format fails when there are such pods.
Status KubectlCheckReady(std::string_view namespace_name, std::string_view format);

// Whether one resource is running, from its status; a resource that does not
// exist counts as running.
Result<bool> IsRunning(std::string_view kind, std::string_view namespace_name, std::string_view name);

Status CheckReadyController();
Status CheckReadyDatastore(std::string_view namespace_name);
Status CheckReadyTelemetry(std::string_view namespace_name);
Status CheckReadyRedis(std::string_view namespace_name);
Status CheckReadyOrg(std::string_view namespace_name, std::string_view name);
Status CheckReadyEnv(std::string_view namespace_name, std::string_view name);

}  // namespace zorvan::cluster

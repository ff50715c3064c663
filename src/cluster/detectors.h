#pragma once

#include "cluster/connection.h"
#include "result/result.h"

namespace zorvan::cluster {

// Whether the custom resource definitions of a component are installed, from
// `kubectl get crd`.
Result<bool> OrlanInstalled(const Connection& connection);  // the service mesh
Result<bool> ZorvanOperatorsInstalled(const Connection& connection);
Result<bool> CertManagerInstalled(const Connection& connection);
Result<bool> IsOpenShift(const Connection& connection);

// True for the failure of `kubectl get crd` that only says the custom-metrics
// API could not be discovered; the list it printed is complete all the same.
bool IsCustomMetricsError(const Error& error);

}  // namespace zorvan::cluster

#pragma once

#include "result/result.h"

namespace zorvan::cluster {

// Whether the custom resource definitions of a component are installed, from
// `kubectl get crd`.
Result<bool> OrlanInstalled();  // the service mesh
Result<bool> ZorvanOperatorsInstalled();
Result<bool> CertManagerInstalled();
Result<bool> IsOpenShift();

// True for the failure of `kubectl get crd` that only says the custom-metrics
// API could not be discovered; the list it printed is complete all the same.
bool IsCustomMetricsError(const Error& error);

}  // namespace zorvan::cluster

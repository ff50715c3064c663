#pragma once

#include <functional>
#include <vector>

#include "cloud/validation_client.h"
#include "config/config.h"
#include "result/result.h"

namespace zorvan::cloud {

// Applied to the new client before the validation starts (the commands pass
// none; tests point the client at a local server with them).
using Adjustment = std::function<void(validationClient&)>;

// Confirms against the management API that the organization exists, is
// active and belongs to the configured project, and that every environment
// of the record exists in it. Signs in with the watcher's key.
Status ValidateCumoraSettings(const config::Config& cfg, const std::vector<Adjustment>& adjustments);

// The commands' platform validation step: skipped in a client-side dry run
// and when Cumora.WorkloadIdentityEnabled reads "true" in any letter case.
Status PlatformValidationGate(const config::Config& cfg, bool clientSideDryRun);

}  // namespace zorvan::cloud

#pragma once

#include <vector>

#include "cluster.h"
#include "command_line.h"
#include "manifest.h"
#include "result/result.h"

namespace zorvan::demo {

// What `apply --prune` removes after a successful apply, as the client's
// pruning does it: the stored objects of the allow-listed kinds (the
// client's default list without --prune-allowlist) that the selector
// matches and that the apply did not hold, looked for in the namespaces of
// the applied objects, and everywhere for cluster-scoped kinds. The client
// passes over objects that no apply made (without its last-applied
// annotation); the demo cluster keeps no such annotation and takes every
// stored object as applied. Fails as the client does for an allow-listed
// kind that the cluster does not serve.
Result<std::vector<Manifest>> PlanPrune(const Cluster& cluster, const Invocation& invocation,
                                        const std::vector<Manifest>& applied);

}  // namespace zorvan::demo

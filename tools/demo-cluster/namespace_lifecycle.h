#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "cluster.h"
#include "result/result.h"

namespace zorvan::demo {

// A deleted namespace is not gone at once: like on a real cluster it stays
// Terminating (with its contents, refusing new ones) for a while. The demo
// cluster measures that while in calls of the client: the next call still
// sees it Terminating, the one after finds it gone with everything in it.
// "wait --for=delete" lets the time pass at once.

// Marks a stored namespace as being deleted.
Status BeginNamespaceDeletion(Cluster& cluster, nlohmann::json stored_namespace);

// Moves every deletion one call on; run once per call of the client.
Status AdvanceNamespaceDeletions(Cluster& cluster);

// Removes a Terminating namespace and its contents now.
Status FinishNamespaceDeletion(Cluster& cluster, const std::string& name);

bool IsTerminating(const nlohmann::json& namespace_object);

}  // namespace zorvan::demo

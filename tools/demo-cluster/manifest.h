#pragma once

#include <nlohmann/json.hpp>

#include "cluster.h"
#include "command_line.h"
#include "result/result.h"

namespace zorvan::demo {

// One document of an applied or deleted stream, matched to a kind the
// cluster serves.
struct Manifest {
  kube::ResourceType type;
  ObjectKey key;
  nlohmann::json object;  // with metadata.namespace set as stored
};

// Fails with the client's own wording (without its "error: " prefix) when the
// document has no kind, no name, a kind the cluster does not serve, or a
// namespace that contradicts the -n flag.
Result<Manifest> ResolveManifest(const Cluster& cluster, const nlohmann::json& document,
                                 const Invocation& invocation);

// Removes an object, with what the API server removes along with it: the
// objects of a definition's kind; a namespace turns Terminating and goes
// with its contents later (namespace_lifecycle.h).
Status RemoveObject(Cluster& cluster, const Manifest& manifest);

// " (dry run)", " (server dry run)" or nothing.
std::string DryRunSuffix(const Invocation& invocation);

}  // namespace zorvan::demo

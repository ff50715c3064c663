#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "cluster.h"
#include "command_line.h"
#include "manifest.h"
#include "result/result.h"

namespace zorvan::demo {

// What applying one document would do: the object stored now, if any, and
// the object as the apply would store it (a new object has no creation
// time yet).
struct PlannedApply {
  Manifest manifest;
  std::optional<nlohmann::json> stored;
  nlohmann::json after;
};

// Fails with the client's or the server's answer to a document that cannot
// be applied (an unknown kind, an invalid custom resource, a missing or
// terminating namespace).
Result<PlannedApply> PlanApply(const Cluster& cluster, const Invocation& invocation,
                               const nlohmann::json& document);

// The object without the fields only the server sets (creation and deletion
// times), for comparing what is stored with what is sent.
nlohmann::json WithoutServerFields(nlohmann::json object);

}  // namespace zorvan::demo

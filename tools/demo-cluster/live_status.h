#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kube/kinds.h"

namespace zorvan::demo {

// The object as a live cluster would report it: namespaces are Active,
// workloads have all their replicas ready and available, definitions are
// established, and the operators' custom resources report the state
// "running" (the demo cluster runs no controllers, so it plays them).
nlohmann::json WithLiveStatus(const kube::ResourceType& type, nlohmann::json object);

// Whether pods are made up for objects of this type.
bool RunsPods(const kube::ResourceType& type);

// One running, ready pod for a stored Deployment, DaemonSet or StatefulSet.
nlohmann::json PodOf(const kube::ResourceType& type, const nlohmann::json& workload);

// The group whose custom resources the demo cluster reports as running.
inline constexpr std::string_view kOperatorsGroup = "zorvan.io";

}  // namespace zorvan::demo

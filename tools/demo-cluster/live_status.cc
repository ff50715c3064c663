/*
 * Derives the state a running cluster would report from the stored object. WithLiveStatus fills in
 * the status by group and kind, and PodOf builds a pod from a workload's template; RunsPods names
 * the kinds PodOf is meant for. Neither builder reads a clock: the object's creation timestamp
 * stands in for each transition and start time.
 */
#include "live_status.h"

#include <cstdint>

#include "kube/json_fields.h"
#include "namespace_lifecycle.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

// A missing or non-integer count becomes 1, while an explicit 0 stays 0.
int64_t ReplicasOf(const json& object) {
  const json* replicas = kube::Member(kube::ObjectAt(object, "spec"), "replicas");
  return replicas != nullptr && replicas->is_number_integer() ? replicas->get<int64_t>() : 1;
}

json Condition(std::string type, std::string reason, std::string since) {
  json condition{{"type", std::move(type)}, {"status", "True"}, {"lastTransitionTime", std::move(since)}};
  // An empty reason leaves the field out altogether, which the pod conditions below rely on.
  if (!reason.empty()) condition["reason"] = std::move(reason);
  return condition;
}

// A short, stable suffix in the style of generated pod names.
std::string SuffixOf(std::string_view text, size_t length) {
  static constexpr char kAlphabet[] = "bcdfghjklmnpqrstvwxz2456789";
  uint64_t hash = 1469598103934665603ULL;  // FNV-1a
  // Hashing unsigned bytes keeps the result the same whether or not plain char is signed.
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  std::string suffix;
  for (size_t i = 0; i < length; ++i) {
    // Takes the next base-27 digit of the hash. The - 1 leaves out the string's terminating NUL,
    // which would otherwise end up in some names.
    suffix += kAlphabet[hash % (sizeof kAlphabet - 1)];
    hash /= sizeof kAlphabet - 1;
    // Refills a used-up hash; a hash left at 0 would pad the rest of the suffix with "b". The
    // refill depends only on i, so the suffix stays repeatable.
    if (hash == 0) hash = 1099511628211ULL + i;
  }
  return suffix;
}

}  // namespace

// The group is compared too, so a custom kind that happens to be called Deployment gets no pods.
bool RunsPods(const kube::ResourceType& type) {
  return type.group == "apps" &&
         (type.kind == "Deployment" || type.kind == "DaemonSet" || type.kind == "StatefulSet");
}

json WithLiveStatus(const kube::ResourceType& type, json object) {
  const std::string since = kube::TextAt(kube::ObjectAt(object, "metadata"), "creationTimestamp");
  // This is a reference into object, and indexing creates the field when it is absent. Status
  // fields already present survive unless a branch below overwrites them.
  json& status = object["status"];
  if (!status.is_object()) status = json::object();
  if (type.group.empty() && type.kind == "Namespace") {
    status["phase"] = IsTerminating(object) ? "Terminating" : "Active";
  } else if (type.group == "apps" && type.kind == "Deployment") {
    const int64_t replicas = ReplicasOf(object);
    status["replicas"] = replicas;
    status["readyReplicas"] = replicas;
    status["availableReplicas"] = replicas;
    status["updatedReplicas"] = replicas;
    // The generation is a constant, not a count of changes to the object.
    status["observedGeneration"] = 1;
    status["conditions"] = json::array({Condition("Available", "MinimumReplicasAvailable", since),
                                        Condition("Progressing", "NewReplicaSetAvailable", since)});
  } else if (type.group == "apps" && type.kind == "StatefulSet") {
    const int64_t replicas = ReplicasOf(object);
    status["replicas"] = replicas;
    status["readyReplicas"] = replicas;
    status["availableReplicas"] = replicas;
    status["currentReplicas"] = replicas;
  } else if (type.group == "apps" && type.kind == "DaemonSet") {
    // A DaemonSet has no replica count; the fixed 1 agrees with the single pod PodOf makes for it.
    status["desiredNumberScheduled"] = 1;
    status["currentNumberScheduled"] = 1;
    status["numberReady"] = 1;
    status["numberAvailable"] = 1;
  } else if (type.group == "apiextensions.k8s.io" && type.kind == "CustomResourceDefinition") {
    // The requested names are reported back as the accepted ones, so a definition never shows a
    // naming conflict.
    status["acceptedNames"] = kube::ObjectAt(kube::ObjectAt(object, "spec"), "names");
    status["conditions"] = json::array({Condition("NamesAccepted", "NoConflicts", since),
                                        Condition("Established", "InitialNamesAccepted", since)});
  } else if (type.group == kOperatorsGroup) {
    status["state"] = "running";
  }
  return object;
}

json PodOf(const kube::ResourceType& type, const json& workload) {
  const json& metadata = kube::ObjectAt(workload, "metadata");
  const std::string name = kube::TextAt(metadata, "name");
  const std::string namespace_name = kube::TextAt(metadata, "namespace");
  const std::string since = kube::TextAt(metadata, "creationTimestamp");
  // For a workload "web" a StatefulSet gives "web-0", a DaemonSet "web-" and 5 characters, and a
  // Deployment "web-", 10 characters, "-" and 5 more. The name depends only on the workload's name
  // and kind, so repeated calls agree.
  std::string pod_name = name + "-";
  if (type.kind == "StatefulSet") {
    pod_name += "0";
  } else if (type.kind == "DaemonSet") {
    pod_name += SuffixOf(name, 5);
  } else {
    // Without the added "/pod" the second suffix would equal the first five characters of the
    // first one.
    pod_name += SuffixOf(name, 10) + "-" + SuffixOf(name + "/pod", 5);
  }
  const json& pod_template = kube::ObjectAt(kube::ObjectAt(workload, "spec"), "template");
  // Starting from a copy of the template's metadata carries its labels over, so label selectors
  // can find the pod. The fields set below replace any the template has under the same names.
  json pod_metadata = kube::ObjectAt(pod_template, "metadata");
  pod_metadata["name"] = pod_name;
  pod_metadata["namespace"] = namespace_name;
  pod_metadata["creationTimestamp"] = since;
  // The fixed apps/v1 holds because RunsPods accepts only kinds of the apps group.
  pod_metadata["ownerReferences"] =
      json::array({{{"apiVersion", "apps/v1"}, {"kind", type.kind}, {"name", name}, {"controller", true}}});
  // Starts as an array so that a template without a container list still reports [] and not null.
  json containers = json::array();
  if (const json* listed = kube::Member(kube::ObjectAt(pod_template, "spec"), "containers");
      listed && listed->is_array()) {
    for (const json& container : *listed) {
      containers.push_back({{"name", kube::TextAt(container, "name")},
                            {"image", kube::TextAt(container, "image")},
                            {"ready", true},
                            {"started", true},
                            {"restartCount", 0},
                            {"state", {{"running", {{"startedAt", since}}}}}});
    }
  }
  return json{
      {"apiVersion", "v1"},
      {"kind", "Pod"},
      {"metadata", std::move(pod_metadata)},
      {"spec", kube::ObjectAt(pod_template, "spec")},
      {"status",
       {{"phase", "Running"},
        {"conditions",
         json::array({Condition("Initialized", "", since), Condition("Ready", "", since),
                      Condition("ContainersReady", "", since), Condition("PodScheduled", "", since)})},
        {"containerStatuses", std::move(containers)}}}};
}

}  // namespace zorvan::demo

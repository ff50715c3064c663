/*
 * Turns the names and JSON that describe Kubernetes kinds into ResourceType records and compares
 * typed words with them. A record comes from the fixed table in BuiltInTypes, from a guess by
 * group and kind, or from a CustomResourceDefinition read by TypeFromDefinition. MatchesWord then
 * tests a word against the record's names, while DisplayName and QualifiedPlural join name and
 * group for messages. The table and the group list are function-local statics, built on first use
 * and read-only afterwards; the other functions keep no state.
 */
#include "kube/kinds.h"

#include <algorithm>

#include "kube/json_fields.h"

namespace zorvan::kube {

std::string ToLower(std::string_view text) {
  std::string lower(text);
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char holding a non-ASCII byte can be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string ResourceType::DisplayName() const {
  return group.empty() ? ToLower(kind) : ToLower(kind) + "." + group;
}

std::string ResourceType::QualifiedPlural() const {
  return group.empty() ? plural : plural + "." + group;
}

bool ResourceType::MatchesWord(std::string_view word) const {
  const std::string lower = ToLower(word);
  // The word and the kind are lowered, but plural, singular, short names and group are compared as
  // stored, so they are expected in lower case already.
  std::vector<std::string> names = {plural, singular, ToLower(kind)};
  names.insert(names.end(), short_names.begin(), short_names.end());
  for (const std::string& name : names) {
    if (lower == name) return true;
    // A core type has no group suffix to try, so just its bare names count: "pods" matches,
    // "pods.v1" does not.
    if (group.empty()) continue;
    if (lower == name + "." + group) return true;
    // name.version.group, as kubectl also takes it
    const std::string head = name + ".";
    const std::string tail = "." + group;
    // The part between head and tail must be non-empty and free of dots. For "deployments.v1.apps"
    // the head takes 12 characters and the tail 5 of 19, and the first dot from position 12 is at
    // 14, which is 19 - 5. The size test also keeps head and tail from sharing a dot. The version
    // itself is not compared with the type's versions.
    if (lower.size() > head.size() + tail.size() && lower.starts_with(head) && lower.ends_with(tail) &&
        lower.find('.', head.size()) == lower.size() - tail.size()) {
      return true;
    }
  }
  return false;
}

std::string GroupOf(std::string_view api_version) {
  const size_t slash = api_version.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(api_version.substr(0, slash));
}

std::string VersionOf(std::string_view api_version) {
  const size_t slash = api_version.find('/');
  // Without a slash the whole text is the version: "v1" gives "v1" here and an empty group from
  // GroupOf, while "apps/v1" gives "v1".
  return std::string(slash == std::string_view::npos ? api_version : api_version.substr(slash + 1));
}

bool IsBuiltInGroup(std::string_view group) {
  // The empty entry is the core group, as GroupOf returns it for "v1". The comparison is exact, so
  // a k8s.io group that is not listed does not count as built in.
  static const std::vector<std::string_view> groups = {
      "",
      "apps",
      "batch",
      "autoscaling",
      "policy",
      "rbac.authorization.k8s.io",
      "networking.k8s.io",
      "apiextensions.k8s.io",
      "admissionregistration.k8s.io",
      "storage.k8s.io",
      "scheduling.k8s.io",
      "coordination.k8s.io",
      "discovery.k8s.io",
      "events.k8s.io",
      "certificates.k8s.io",
      "node.k8s.io",
      "flowcontrol.apiserver.k8s.io",
      "apiregistration.k8s.io",
      "authentication.k8s.io",
      "authorization.k8s.io",
  };
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

const std::vector<ResourceType>& BuiltInTypes() {
  // The lambda runs once, on the first call, and C++ makes that initialization thread-safe. The
  // returned reference stays valid for the rest of the program.
  static const std::vector<ResourceType> types = [] {
    auto type = [](std::string group, std::string kind, std::string plural, std::vector<std::string> shorts,
                   bool namespaced) {
      ResourceType t;
      t.group = std::move(group);
      // Must come before kind is moved from, or the singular would be made from an emptied string.
      t.singular = ToLower(kind);
      t.kind = std::move(kind);
      t.plural = std::move(plural);
      t.short_names = std::move(shorts);
      t.namespaced = namespaced;
      return t;
    };
    return std::vector<ResourceType>{
        type("", "Namespace", "namespaces", {"ns"}, false),
        type("", "ConfigMap", "configmaps", {"cm"}, true),
        type("", "Secret", "secrets", {}, true),
        type("", "ServiceAccount", "serviceaccounts", {"sa"}, true),
        type("", "Service", "services", {"svc"}, true),
        type("", "Pod", "pods", {"po"}, true),
        type("", "PersistentVolumeClaim", "persistentvolumeclaims", {"pvc"}, true),
        type("", "PersistentVolume", "persistentvolumes", {"pv"}, false),
        type("", "ResourceQuota", "resourcequotas", {"quota"}, true),
        type("", "LimitRange", "limitranges", {"limits"}, true),
        type("", "Endpoints", "endpoints", {"ep"}, true),
        type("apps", "Deployment", "deployments", {"deploy"}, true),
        type("apps", "DaemonSet", "daemonsets", {"ds"}, true),
        type("apps", "StatefulSet", "statefulsets", {"sts"}, true),
        type("apps", "ReplicaSet", "replicasets", {"rs"}, true),
        type("batch", "Job", "jobs", {}, true),
        type("batch", "CronJob", "cronjobs", {"cj"}, true),
        type("rbac.authorization.k8s.io", "Role", "roles", {}, true),
        type("rbac.authorization.k8s.io", "RoleBinding", "rolebindings", {}, true),
        type("rbac.authorization.k8s.io", "ClusterRole", "clusterroles", {}, false),
        type("rbac.authorization.k8s.io", "ClusterRoleBinding", "clusterrolebindings", {}, false),
        type("apiextensions.k8s.io", "CustomResourceDefinition", "customresourcedefinitions", {"crd", "crds"},
             false),
        type("admissionregistration.k8s.io", "MutatingWebhookConfiguration", "mutatingwebhookconfigurations",
             {}, false),
        type("admissionregistration.k8s.io", "ValidatingWebhookConfiguration",
             "validatingwebhookconfigurations", {}, false),
        type("policy", "PodDisruptionBudget", "poddisruptionbudgets", {"pdb"}, true),
        type("autoscaling", "HorizontalPodAutoscaler", "horizontalpodautoscalers", {"hpa"}, true),
        type("networking.k8s.io", "NetworkPolicy", "networkpolicies", {"netpol"}, true),
        type("networking.k8s.io", "Ingress", "ingresses", {"ing"}, true),
        type("networking.k8s.io", "IngressClass", "ingressclasses", {}, false),
        type("storage.k8s.io", "StorageClass", "storageclasses", {"sc"}, false),
        type("scheduling.k8s.io", "PriorityClass", "priorityclasses", {"pc"}, false),
        type("coordination.k8s.io", "Lease", "leases", {}, true),
        type("apiregistration.k8s.io", "APIService", "apiservices", {}, false),
    };
  }();
  return types;
}

// Knows nothing of irregular names: "Endpoints" would come out as "endpointses", so the table has
// to be consulted first. Short names and versions stay empty, and namespaced keeps its default of
// true.
ResourceType GuessBuiltInType(std::string_view group, std::string_view kind) {
  ResourceType type;
  type.group = std::string(group);
  type.kind = std::string(kind);
  type.singular = ToLower(kind);
  std::string plural = type.singular;
  // "ingress" becomes "ingresses".
  if (plural.ends_with("s") || plural.ends_with("x") || plural.ends_with("ch")) {
    plural += "es";
  } else if (plural.ends_with("y") && plural.size() > 1 &&
             std::string_view("aeiou").find(plural[plural.size() - 2]) == std::string_view::npos) {
    // A y after a consonant turns into "ies": "networkpolicy" becomes "networkpolici", then
    // "networkpolicies". After a vowel the plain "s" applies, as in "gateway" to "gateways". The
    // size test above guards the look at the letter before the y.
    plural.back() = 'i';
    plural += "es";
  } else {
    plural += "s";
  }
  type.plural = plural;
  return type;
}

std::optional<ResourceType> TypeFromDefinition(const nlohmann::json& definition) {
  // ObjectAt gives a shared empty object when the member is missing or is no object, so the reads
  // below need no checks of their own and simply find nothing.
  const nlohmann::json& spec = ObjectAt(definition, "spec");
  const nlohmann::json& names = ObjectAt(spec, "names");
  ResourceType type;
  type.group = TextAt(spec, "group");
  type.kind = TextAt(names, "kind");
  type.plural = TextAt(names, "plural");
  // Group, kind and plural are the names nothing else can supply; a missing or non-text one makes
  // the definition unusable. The other fields have fallbacks.
  if (type.group.empty() || type.kind.empty() || type.plural.empty()) return std::nullopt;
  type.singular = TextAt(names, "singular");
  if (type.singular.empty()) type.singular = ToLower(type.kind);
  if (const nlohmann::json* shorts = Member(names, "shortNames"); shorts != nullptr && shorts->is_array()) {
    for (const nlohmann::json& name : *shorts) {
      if (name.is_string()) type.short_names.push_back(name.get<std::string>());
    }
  }
  // A missing or unknown scope counts as namespaced, the same default as in ResourceType.
  type.namespaced = TextAt(spec, "scope") != "Cluster";
  if (const nlohmann::json* versions = Member(spec, "versions");
      versions != nullptr && versions->is_array()) {
    for (const nlohmann::json& version : *versions) {
      const nlohmann::json* served = Member(version, "served");
      // Just an explicit false drops a version; a missing or non-boolean "served" keeps it.
      if (served != nullptr && served->is_boolean() && !served->get<bool>()) continue;
      const std::string name = TextAt(version, "name");
      if (!name.empty()) type.versions.push_back(name);
    }
  }
  return type;
}

// The result points into definition and is valid only as long as that object lives unchanged.
const nlohmann::json* VersionSchema(const nlohmann::json& definition, std::string_view version) {
  const nlohmann::json* versions = Member(ObjectAt(definition, "spec"), "versions");
  if (versions == nullptr || !versions->is_array()) return nullptr;
  for (const nlohmann::json& entry : *versions) {
    // The first entry with this name decides, even when it has no schema, in which case Member
    // returns null. A schema that is not an object is still returned, so the caller has to cope
    // with that.
    if (TextAt(entry, "name") == version) return Member(ObjectAt(entry, "schema"), "openAPIV3Schema");
  }
  return nullptr;
}

}  // namespace zorvan::kube

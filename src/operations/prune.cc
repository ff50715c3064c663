/*
 * Turns a selection of components into label selectors and finds with them what pruning concerns.
 * ScopeOf comes first, and its PruneScope feeds two separate paths. KubectlPruning folds the scope
 * into one selector text and a list of kinds for kubectl, while PruneCandidates asks the cluster
 * itself and filters the answer here. Both paths take their kinds from KindsOf and judge labels
 * with PruneScope::Matches, so a change to either function alters both.
 */
#include "operations/prune.h"

#include <algorithm>
#include <set>

#include "cluster/resource_group.h"
#include "render/encoded_names.h"

namespace zorvan::operations {
namespace {

// The kinds that the bundle's components are made of: pruned even when the
// stream holds none of them any more.
constexpr std::string_view kCoreKinds[] = {"ConfigMap", "Secret"};
constexpr std::string_view kOperatorKinds[] = {"ZorvanDatastore", "ZorvanEnvironment", "ZorvanOrganization",
                                               "ZorvanRedis",     "ZorvanRoute",       "ZorvanTelemetry"};

// An apiVersion without a slash belongs to the core group, so "v1" gives an empty group and
// "apps/v1" gives "apps". The result points into the argument, which must outlive it.
std::string_view GroupOf(std::string_view apiVersion) {
  const size_t slash = apiVersion.find('/');
  return slash == std::string_view::npos ? std::string_view() : apiVersion.substr(0, slash);
}

// The kinds looked through, as apiVersion and kind, in order and once each.
std::vector<cluster::ObjectRef> KindsOf(const std::vector<ManifestObject>& objects) {
  // The set drops duplicates and sorts by apiVersion, then kind: "apps/v1" comes before "v1", and
  // "v1" before "zorvan.io/v1alpha1". Both the allowlist and the cluster query keep this order.
  std::set<std::pair<std::string, std::string>> kinds;
  for (std::string_view kind : kCoreKinds) kinds.emplace("v1", kind);
  for (std::string_view kind : kOperatorKinds) kinds.emplace(cluster::OperatorApiVersion(), kind);
  for (const ManifestObject& object : objects) {
    // A document lacking its apiVersion or kind names no kind to look through.
    if (!object.apiVersion.empty() && !object.kind.empty()) kinds.emplace(object.apiVersion, object.kind);
  }
  std::vector<cluster::ObjectRef> refs;
  refs.reserve(kinds.size());
  for (const auto& [apiVersion, kind] : kinds) refs.push_back({apiVersion, kind, ""});
  return refs;
}

// Joins labels in the order given: a=1 and b=2 become "a=1,b=2". No labels give an empty text,
// which SelectorText tests for before it adds a comma.
std::string Terms(const Labels& labels) {
  std::string text;
  for (const auto& [key, value] : labels)
    text.append(text.empty() ? "" : ",").append(key).append("=").append(value);
  return text;
}

bool Carries(const Labels& labels, const std::pair<std::string, std::string>& wanted) {
  return std::find(labels.begin(), labels.end(), wanted) != labels.end();
}

// The labels of a selector beyond the common ones.
Labels Own(const PruneScope& scope, const Labels& selector) {
  // Leaving out the common labels keeps them from appearing twice, since SelectorText has already
  // written them.
  Labels own;
  for (const auto& label : selector) {
    if (!Carries(scope.common, label)) own.push_back(label);
  }
  return own;
}

// The terms of a label selector must all hold at once, so alternatives fit only as values of a
// single key. One selector is written out whole; several become "zorvan.io/set in
// (organization,datastore)", which works only when the set label is all that tells them apart.
Result<std::string> SelectorText(const PruneScope& scope) {
  std::string text = Terms(scope.common);
  if (scope.selectors.size() == 1) {
    const std::string own = Terms(Own(scope, scope.selectors.front()));
    if (!own.empty()) text += "," + own;
    return text;
  }
  std::string sets;
  for (const Labels& selector : scope.selectors) {
    const Labels own = Own(scope, selector);
    // The selector of one environment has two labels of its own, set and env. Demanding the env
    // label would shut out the objects of the other sets, so the mixture is refused.
    if (own.size() != 1 || own.front().first != kSetLabel) {
      return Error(
          "--prune with --env cannot take --datastore, --telemetry or --redis as well: kubectl prunes by one "
          "label selector; apply the environment on its own");
    }
    sets.append(sets.empty() ? "" : ",").append(own.front().second);
  }
  return text + "," + std::string(kSetLabel) + " in (" + sets + ")";
}

// The version is left out of the key on purpose: an object rendered as v1alpha1 and listed by the
// cluster as v1beta1 is the same object and must compare equal.
std::string Identity(std::string_view apiVersion, std::string_view kind, std::string_view namespaceName,
                     std::string_view name) {
  std::string key(GroupOf(apiVersion));
  return key.append("/").append(kind).append("/").append(namespaceName).append("/").append(name);
}

}  // namespace

// One selector is enough, but all of its labels must be there with equal values. Further labels on
// the object do no harm, and a scope without selectors matches nothing.
bool PruneScope::Matches(const Labels& labels) const {
  return std::any_of(selectors.begin(), selectors.end(), [&](const Labels& selector) {
    return std::all_of(selector.begin(), selector.end(),
                       [&](const auto& wanted) { return Carries(labels, wanted); });
  });
}

PruneScope ScopeOf(const render::ComponentSelection& selection, const config::Config& config) {
  PruneScope scope;
  scope.common = {{std::string(kManagedByLabel), std::string(kManagedByValue)},
                  {std::string(kOrgLabel), render::OrgScopeEncodedName(config.Org)}};
  const auto add = [&](std::string_view set, Labels more = {}) {
    // Each selector starts with the common labels, so Matches checks the manager and the
    // organization without looking at `common`.
    Labels selector = scope.common;
    selector.emplace_back(kSetLabel, set);
    selector.insert(selector.end(), more.begin(), more.end());
    scope.selectors.push_back(std::move(selector));
  };
  // The same choice of templates as the rendering makes.
  if (!selection.settings.empty()) {
    // A settings group stands alone, whatever other flags are set.
    add(selection.settings);
    return scope;
  }
  // The order of the branches decides: all environments win over a named one, and either of them
  // leaves the organization out.
  if (selection.allEnvs) {
    add("environments");
  } else if (!selection.env.empty()) {
    add("environments", {{std::string(kEnvLabel), render::EnvScopeEncodedName(config.Org, selection.env)}});
  } else if (selection.org) {
    add("organization");
  }
  // These add up, unlike the branches above, so one scope can hold several selectors.
  if (selection.datastore) add("datastore");
  if (selection.telemetry) add("telemetry");
  if (selection.redis) add("redis");
  // Nothing chosen renders every component: each set by name, so that what
  // init applied (the set "init") is never among them.
  if (scope.selectors.empty()) {
    for (std::string_view set : {"organization", "environments", "datastore", "telemetry", "redis"}) add(set);
    for (const std::string& group : render::SettingsGroups()) add(group);
  }
  return scope;
}

Result<cluster::PruneArguments> KubectlPruning(const PruneScope& scope,
                                               const std::vector<ManifestObject>& objects) {
  // Built first because a refusal below quotes it.
  Result<std::string> selector = SelectorText(scope);
  if (!selector) return selector.error();
  for (const ManifestObject& object : objects) {
    if (scope.Matches(object.labels)) continue;
    return Error("--prune: " + object.kind + " " + object.name + " lacks the labels " + *selector +
                 ", so kubectl would not apply it; label it in its template or apply without --prune");
  }
  // The selector is moved only here, after the loop that still reads it for its message.
  cluster::PruneArguments prune{std::move(*selector), {}};
  for (const cluster::ObjectRef& kind : KindsOf(objects)) {
    const std::string_view group = GroupOf(kind.apiVersion);
    // For "apps/v1" the group has 4 characters and the slash one more, which leaves "v1". A core
    // version is taken whole and gives "core/v1/ConfigMap".
    const std::string_view version = group.empty()
                                         ? std::string_view(kind.apiVersion)
                                         : std::string_view(kind.apiVersion).substr(group.size() + 1);
    prune.allowlist.push_back(std::string(group.empty() ? "core" : group) + "/" + std::string(version) + "/" +
                              kind.kind);
  }
  return prune;
}

Result<std::vector<cluster::LabelledObject>> PruneCandidates(ClusterClient& client, const PruneScope& scope,
                                                             const std::vector<ManifestObject>& objects) {
  // Documents without a namespace count as rendered but add no place to look in. An empty stream
  // therefore asks the cluster nothing and yields no candidates.
  std::set<std::string> rendered;
  std::set<std::string> namespaces;
  for (const ManifestObject& object : objects) {
    rendered.insert(Identity(object.apiVersion, object.kind, object.namespaceName, object.name));
    if (!object.namespaceName.empty()) namespaces.insert(object.namespaceName);
  }
  std::vector<std::string> types;
  for (const cluster::ObjectRef& kind : KindsOf(objects)) types.push_back(cluster::TypeArgument(kind));
  std::vector<cluster::LabelledObject> candidates;
  for (const std::string& namespaceName : namespaces) {
    // The query holds only the common labels, and Matches narrows the answer by set and
    // environment. So this also works for a mixed scope that SelectorText refuses.
    auto found = client.GetLabelled(namespaceName, types, Terms(scope.common));
    // One namespace that cannot be listed fails the whole search, and candidates found so far are
    // dropped.
    if (!found) return found.error();
    for (cluster::LabelledObject& object : *found) {
      if (!scope.Matches(object.labels)) continue;
      if (rendered.contains(Identity(object.apiVersion, object.kind, object.namespaceName, object.name)))
        continue;
      candidates.push_back(std::move(object));
    }
  }
  return candidates;
}

std::string KubectlName(std::string_view apiVersion, std::string_view kind, std::string_view name) {
  std::string text;
  // Lowers ASCII letters only, so the result does not depend on the locale.
  for (char c : kind) text += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (const std::string_view group = GroupOf(apiVersion); !group.empty()) text.append(".").append(group);
  return text.append("/").append(name);
}

}  // namespace zorvan::operations

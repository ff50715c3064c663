#pragma once

// Which objects of the cluster an apply owns, by the labels that the
// bundle's templates put on everything they make:
//   app.kubernetes.io/managed-by: zorvanctl
//   zorvan.io/org: <the organization's encoded name>
//   zorvan.io/set: organization, environments, datastore, telemetry, redis,
//                  virtualhosts (a settings group), or init (what init
//                  applies, which no apply owns)
//   zorvan.io/env: <the environment's encoded name>, on an environment's objects
// An object that an apply owns and no longer renders is what pruning
// removes: another organization's objects, and objects without the labels
// (a user's own), are never among them.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cluster/prune.h"
#include "config/config.h"
#include "operations/cluster_client.h"
#include "operations/manifest_objects.h"
#include "render/template_sets.h"
#include "result/result.h"

namespace zorvan::operations {

inline constexpr std::string_view kManagedByLabel = "app.kubernetes.io/managed-by";
inline constexpr std::string_view kManagedByValue = "zorvanctl";
inline constexpr std::string_view kOrgLabel = "zorvan.io/org";
inline constexpr std::string_view kSetLabel = "zorvan.io/set";
inline constexpr std::string_view kEnvLabel = "zorvan.io/env";

using Labels = std::vector<std::pair<std::string, std::string>>;

// The objects that an apply of a selection owns: those that carry every
// label of one of the selectors.
struct PruneScope {
  // Labels that every selector holds: zorvanctl's and the organization's.
  Labels common;
  std::vector<Labels> selectors;

  bool Matches(const Labels& labels) const;
};

PruneScope ScopeOf(const render::ComponentSelection& selection, const config::Config& config);

// What kubectl is told to prune the scope with, for the documents of the
// stream. Fails when one label selector cannot say the scope (one
// environment together with other components), and when a document lacks
// the scope's labels: kubectl applies only what its selector matches.
Result<cluster::PruneArguments> KubectlPruning(const PruneScope& scope,
                                               const std::vector<ManifestObject>& objects);

// The objects in the cluster of the scope that the stream no longer holds,
// looked for in the namespaces of its documents, among the kinds that
// KubectlPruning names.
Result<std::vector<cluster::LabelledObject>> PruneCandidates(ClusterClient& client, const PruneScope& scope,
                                                             const std::vector<ManifestObject>& objects);

// How kubectl names an object: "secret/NAME", "zorvanroute.zorvan.io/NAME".
std::string KubectlName(std::string_view apiVersion, std::string_view kind, std::string_view name);

}  // namespace zorvan::operations

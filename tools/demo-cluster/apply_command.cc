/*
 * Applies a stream of manifests to the demo cluster and optionally prunes what they no longer
 * name. The stream is parsed and filtered by the selector, then each document goes through
 * PlanApply and, outside a dry run, into the store. A failed document does not stop the later
 * ones, but it makes the status 1 and rules out pruning. The manifests planned successfully are
 * collected on the way and handed to PlanPrune.
 */
#include "apply_plan.h"
#include "commands.h"
#include "kube/json_fields.h"
#include "kube/yaml_stream.h"
#include "label_selector.h"
#include "log/output.h"
#include "manifest.h"
#include "prune_plan.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

// Applies one document; returns the answer line or the error line, and
// adds what it applied to `applied`.
Result<std::string> ApplyDocument(Cluster& cluster, const Invocation& invocation, const json& document,
                                  std::vector<Manifest>& applied) {
  Result<PlannedApply> plan = PlanApply(cluster, invocation, document);
  if (!plan) return plan.error();
  // Recorded before the save and in dry runs too, so that pruning is planned against the same list
  // in both cases.
  applied.push_back(plan->manifest);
  const ObjectKey& key = plan->manifest.key;
  std::string verb = "created";
  if (plan->stored) {
    // Times are left out of the comparison, since a manifest that changes nothing else should
    // count as unchanged.
    verb =
        WithoutServerFields(*plan->stored) == WithoutServerFields(plan->after) ? "unchanged" : "configured";
  }
  // Replaces whichever verb was chosen above, even for a new or unchanged object.
  if (invocation.server_side) verb = "serverside-applied";

  if (invocation.dry_run.empty()) {
    json& fresh = plan->after;
    // Only a new object gets the current time; for a stored one the plan has already carried the
    // old time over.
    if (!plan->stored) fresh["metadata"]["creationTimestamp"] = NowTimestamp();
    if (Status saved = cluster.store().Save(key, fresh); !saved)
      return Error("error: " + saved.error().message());
    const kube::ResourceType& type = plan->manifest.type;
    if (type.kind == DefinitionType().kind && type.group == DefinitionType().group) {
      // Makes the new kind known at once, so a later document in the same stream can be a resource
      // of it. A dry run stores no definition and does not get here.
      cluster.DefinitionStored(fresh);
    }
  }
  return plan->manifest.type.DisplayName() + "/" + key.name + " " + verb + DryRunSuffix(invocation);
}

}  // namespace

int Fail(std::string_view message, int status) {
  log::WriteStderr("error: " + std::string(message) + "\n");
  return status;
}

int RunApply(Cluster& cluster, const Invocation& invocation, std::string_view stream) {
  Result<std::vector<json>> documents = kube::ParseYamlStream(stream);
  if (!documents) {
    return Fail("error parsing STDIN: " + documents.error().message());
  }
  // The client applies only the documents that its selector matches.
  Result<LabelSelector> selector = LabelSelector::Parse(invocation.selector);
  if (!selector) return Fail(selector.error().message());
  // Runs before the emptiness check, so a selector that matches nothing is answered like an empty
  // stream.
  std::erase_if(*documents, [&](const json& document) { return !selector->Matches(document); });
  if (documents->empty()) return Fail("no objects passed to apply");
  int status = 0;
  std::vector<Manifest> applied;
  for (const json& document : *documents) {
    Result<std::string> answer = ApplyDocument(cluster, invocation, document, applied);
    if (answer) {
      log::WriteStdout(*answer + "\n");
    } else {
      // The message already carries its own prefix, so it is not passed through Fail, which would
      // add another.
      log::WriteStderr(answer.error().message() + "\n");
      status = 1;
    }
  }
  // The client prunes only after every document was applied.
  if (status != 0 || !invocation.prune) return status;
  Result<std::vector<Manifest>> pruned = PlanPrune(cluster, invocation, applied);
  if (!pruned) return Fail(pruned.error().message());
  for (const Manifest& manifest : *pruned) {
    if (invocation.dry_run.empty()) {
      // The first failed removal ends the command; objects pruned before it stay removed.
      if (Status removed = RemoveObject(cluster, manifest); !removed) return Fail(removed.error().message());
    }
    log::WriteStdout(manifest.type.DisplayName() + "/" + manifest.key.name + " pruned" +
                     DryRunSuffix(invocation) + "\n");
  }
  return 0;
}

}  // namespace zorvan::demo

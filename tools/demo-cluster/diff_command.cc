/*
 * Works out what applying a YAML stream would change and prints it as unified diffs, without
 * storing anything itself. Each document that passes the label selector is planned with PlanApply,
 * and both sides, with secret values masked, go as YAML text into one map keyed by file name.
 * Objects to be pruned join the same map, which is walked at the end. Errors return before that
 * walk, so a failed run prints no partial diff.
 */
#include <map>

#include "apply_plan.h"
#include "commands.h"
#include "kube/json_fields.h"
#include "kube/kinds.h"
#include "kube/yaml_stream.h"
#include "label_selector.h"
#include "log/output.h"
#include "prune_plan.h"
#include "unified_diff.h"
#include "yaml_writer.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

// The client's name for an object's files: <group>.<version>.<Kind>.<namespace>.<name>,
// without the group of the core API.
std::string FileName(const Manifest& manifest) {
  // A Deployment "web" of apps/v1 in "default" gives apps.v1.Deployment.default.web; a core
  // Service there gives v1.Service.default.web.
  std::string name = manifest.type.group.empty() ? "" : manifest.type.group + ".";
  return name + kube::VersionOf(kube::TextAt(manifest.object, "apiVersion")) + "." + manifest.type.kind +
         "." + manifest.key.namespace_name + "." + manifest.key.name;
}

// The client never shows a secret's values: each is "***", marked as before
// and after where they differ.
void MaskSecretValues(json& live, json& merged) {
  // The contains check comes first because operator[] on a non-const object would insert a missing
  // field as null, and the YAML would then show it.
  const auto values = [](json& object, const char* field) -> json* {
    return object.is_object() && object.contains(field) && object[field].is_object() ? &object[field]
                                                                                     : nullptr;
  };
  for (const char* field : {"data", "stringData"}) {
    json* before = values(live, field);
    json* after = values(merged, field);
    if (before != nullptr) {
      for (auto& [key, value] : before->items()) {
        const auto other = after == nullptr ? json::iterator() : after->find(key);
        if (after == nullptr || other == after->end()) {
          value = "***";
          continue;
        }
        // Compared before either side is overwritten. A changed value needs two different texts,
        // or the masked sides would be equal and the diff would hide the change.
        const bool same = value == *other;
        value = same ? "***" : "*** (before)";
        *other = same ? "***" : "*** (after)";
      }
    }
    if (after == nullptr) continue;
    // Masks only keys new on the merged side. Shared keys already carry their marker, and a plain
    // "***" would wipe out "*** (after)".
    for (auto& [key, value] : after->items()) {
      if (before == nullptr || !before->contains(key)) value = "***";
    }
  }
}

// Both sides of one object as YAML; an empty text stands for an object absent from that side.
struct Compared {
  std::string live;
  std::string merged;
};

}  // namespace

int RunDiff(const Cluster& cluster, const Invocation& invocation, std::string_view stream) {
  Result<std::vector<json>> documents = kube::ParseYamlStream(stream);
  if (!documents) return Fail("error parsing STDIN: " + documents.error().message(), kDiffFailed);
  Result<LabelSelector> selector = LabelSelector::Parse(invocation.selector);
  if (!selector) return Fail(selector.error().message(), kDiffFailed);
  std::erase_if(*documents, [&](const json& document) { return !selector->Matches(document); });
  std::vector<Manifest> planned;
  // The client writes every object to a file of its own and compares the
  // two folders, so the differences come in the order of the file names.
  std::map<std::string, Compared> compared;
  for (const json& document : *documents) {
    Result<PlannedApply> plan = PlanApply(cluster, invocation, document);
    if (!plan) {
      log::WriteStderr(plan.error().message() + "\n");
      return kDiffFailed;
    }
    // Null for an object not stored yet, which MaskSecretValues takes as having no fields to
    // compare with.
    json live = plan->stored.value_or(json());
    json merged = std::move(plan->after);
    if (plan->manifest.type.group.empty() && plan->manifest.type.kind == "Secret") {
      MaskSecretValues(live, merged);
    }
    compared[FileName(plan->manifest)] = {plan->stored ? WriteYaml(live) : "", WriteYaml(merged)};
    planned.push_back(std::move(plan->manifest));
  }
  // What pruning would remove is there only on the live side.
  if (invocation.prune) {
    Result<std::vector<Manifest>> pruned = PlanPrune(cluster, invocation, planned);
    if (!pruned) return Fail(pruned.error().message(), kDiffFailed);
    for (Manifest& manifest : *pruned) {
      json none;
      if (manifest.type.group.empty() && manifest.type.kind == "Secret")
        MaskSecretValues(manifest.object, none);
      compared[FileName(manifest)] = {WriteYaml(manifest.object), ""};
    }
  }
  // Becomes 1 once any object differs and stays 0 when none does, as with diff itself.
  int status = 0;
  for (const auto& [name, texts] : compared) {
    const std::string live = "LIVE/" + name;
    const std::string merged = "MERGED/" + name;
    const std::string difference = UnifiedDiff(live, merged, texts.live, texts.merged);
    if (difference.empty()) continue;
    log::WriteStdout("diff -u -N " + live + " " + merged + "\n" + difference);
    status = 1;
  }
  return status;
}

}  // namespace zorvan::demo

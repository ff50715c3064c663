/*
 * Works out what applying one document would store, without storing it. PlanApply resolves the
 * manifest, runs the checks in order and returns the first refusal as an error. If they pass, it
 * builds the new object from the manifest and carries over the times and annotations of the stored
 * one. The cluster is only read, so the same plan serves real applies and dry runs; a client dry
 * run skips the schema and namespace checks.
 */
#include "apply_plan.h"

#include "kube/json_fields.h"
#include "kube/schema_check.h"
#include "namespace_lifecycle.h"

namespace zorvan::demo {
using nlohmann::json;

// The object is taken by value, so the caller's copy keeps its times. The type test on metadata
// matters because erasing a key from a non-object throws.
json WithoutServerFields(json object) {
  if (object.contains("metadata") && object["metadata"].is_object()) {
    object["metadata"].erase("creationTimestamp");
    object["metadata"].erase("deletionTimestamp");
  }
  return object;
}

namespace {

Status CheckDefinitionName(const Manifest& manifest) {
  if (manifest.type.group != DefinitionType().group || manifest.type.kind != DefinitionType().kind)
    return Ok();
  const std::optional<kube::ResourceType> defined = kube::TypeFromDefinition(manifest.object);
  // For the plural widgets and the group example.com the name must be widgets.example.com. A
  // definition that yields no type leaves the expected name empty, so a named one is refused.
  const std::string expected = defined ? defined->plural + "." + defined->group : std::string();
  if (manifest.key.name == expected) return Ok();
  return Error("The CustomResourceDefinition \"" + manifest.key.name +
               "\" is invalid: metadata.name: Invalid value: \"" + manifest.key.name +
               "\": must be spec.names.plural+\".\"+spec.group");
}

// What a server with strict field validation answers to a custom resource
// that its definition's schema refuses.
Status CheckCustomResource(const Cluster& cluster, const Manifest& manifest) {
  if (kube::IsBuiltInGroup(manifest.type.group)) return Ok();
  const std::string version = kube::VersionOf(kube::TextAt(manifest.object, "apiVersion"));
  const json* schema = cluster.SchemaOf(manifest.type, version);
  // Without a schema for this version there is nothing to check against, and the resource is
  // accepted.
  if (schema == nullptr) return Ok();
  const kube::SchemaFindings findings = kube::CheckAgainstSchema(*schema, manifest.object);
  const std::string& kind = manifest.type.kind;
  // Unknown fields are answered first and alone; invalid values are reported only once no unknown
  // field is left.
  if (!findings.unknown.empty()) {
    std::string fields;
    for (const std::string& field : findings.unknown) {
      fields += (fields.empty() ? "" : ", ") + std::string("unknown field \"") + field + "\"";
    }
    return Error("Error from server (BadRequest): error when creating \"STDIN\": " + kind + " in version \"" +
                 version + "\" cannot be handled as a " + kind + ": strict decoding error: " + fields);
  }
  if (findings.invalid.empty()) return Ok();
  std::string causes;
  for (const kube::SchemaFinding& cause : findings.invalid) {
    causes += (causes.empty() ? "" : ", ") + cause.path + ": " + cause.message;
  }
  // One cause is written bare, as in path: message, while several are joined by commas inside one
  // pair of brackets.
  if (findings.invalid.size() > 1) causes = "[" + causes + "]";
  return Error("The " + kind + " \"" + manifest.key.name + "\" is invalid: " + causes);
}

}  // namespace

Result<PlannedApply> PlanApply(const Cluster& cluster, const Invocation& invocation, const json& document) {
  Result<Manifest> manifest = ResolveManifest(cluster, document, invocation);
  if (!manifest) return Error("error: " + manifest.error().message());
  if (Status valid = CheckDefinitionName(*manifest); !valid) return Error(valid.error().message());
  if (invocation.dry_run != "client") {
    if (Status valid = CheckCustomResource(cluster, *manifest); !valid) return Error(valid.error().message());
  }

  const ObjectKey& key = manifest->key;
  // Loaded before the namespace check, which treats new and existing objects differently.
  Result<std::optional<json>> stored = cluster.store().Load(key);
  if (!stored) return Error("error: " + stored.error().message());
  if (manifest->type.namespaced && invocation.dry_run != "client") {
    Result<std::optional<json>> home =
        cluster.store().Load(cluster.KeyOf(NamespaceType(), "", key.namespace_name));
    if (!home) return Error("error: " + home.error().message());
    if (!home->has_value()) {
      return Error("Error from server (NotFound): error when creating \"STDIN\": namespaces \"" +
                   key.namespace_name + "\" not found");
    }
    // A namespace being deleted refuses new objects only; one that is already stored can still be
    // changed.
    if (IsTerminating(**home) && !stored->has_value()) {
      return Error("Error from server (Forbidden): error when creating \"STDIN\": " +
                   manifest->type.QualifiedPlural() + " \"" + key.name +
                   "\" is forbidden: unable to create new content in namespace " + key.namespace_name +
                   " because it is being terminated");
    }
  }

  // Times written in the manifest are dropped here, so only those of the stored object can come
  // back below.
  json after = WithoutServerFields(manifest->object);
  // Applying keeps the object's creation time, and does not stop a deletion
  // under way.
  if (stored->has_value()) {
    const json& metadata = kube::ObjectAt(**stored, "metadata");
    after["metadata"]["creationTimestamp"] = kube::TextAt(metadata, "creationTimestamp");
    const std::string deleting = kube::TextAt(metadata, "deletionTimestamp");
    // Set only when a deletion is under way, so that other objects do not gain an empty field.
    if (!deleting.empty()) after["metadata"]["deletionTimestamp"] = deleting;
    // An annotation that another client set ("kubectl annotate") and the
    // manifest does not name stays, as with the client's merge and with
    // server-side apply.
    for (const auto& [key, value] : kube::ObjectAt(metadata, "annotations").items()) {
      // Created inside the loop, so an object stored without annotations does not gain an empty
      // map. The loop's key is the annotation's name and hides the object key above.
      json& annotations = after["metadata"]["annotations"];
      if (!annotations.is_object()) annotations = json::object();
      // The manifest wins for names it holds: stored a=1, b=2 and a manifest with a=3 give a=3,
      // b=2.
      if (!annotations.contains(key)) annotations[key] = value;
    }
  }
  return PlannedApply{std::move(*manifest), std::move(*stored), std::move(after)};
}

}  // namespace zorvan::demo

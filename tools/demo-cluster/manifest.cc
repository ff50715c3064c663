/*
 * Checks one decoded document and turns it into a Manifest: its type, its storage key and an
 * object with the namespace settled. ResolveManifest takes the cluster as const, so a refused
 * document changes nothing. RemoveObject works from such a Manifest and sends namespaces and type
 * definitions down paths of their own, because other objects depend on them.
 */
#include "manifest.h"

#include "kube/json_fields.h"
#include "namespace_lifecycle.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

// Accepts 1 to 63 lower-case letters, digits and hyphens, with no hyphen at either end. The empty
// test must come first, since front() and back() need a character.
bool IsDnsLabel(std::string_view name) {
  if (name.empty() || name.size() > 63 || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

std::string DryRunSuffix(const Invocation& invocation) {
  if (invocation.dry_run == "client") return " (dry run)";
  if (invocation.dry_run == "server") return " (server dry run)";
  // Any other dry_run value, including none, adds nothing to the message.
  return "";
}

Result<Manifest> ResolveManifest(const Cluster& cluster, const json& document, const Invocation& invocation) {
  if (!document.is_object()) {
    return Error("unable to decode \"STDIN\": json: cannot unmarshal " + std::string(document.type_name()) +
                 " into Go value of type map[string]interface {}");
  }
  const std::string api_version = kube::TextAt(document, "apiVersion");
  const std::string kind = kube::TextAt(document, "kind");
  // When both fields are missing the message names Kind. The replace handler lets the document be
  // quoted even if it holds invalid UTF-8.
  if (api_version.empty() || kind.empty()) {
    return Error("unable to decode \"STDIN\": Object '" + std::string(kind.empty() ? "Kind" : "apiVersion") +
                 "' is missing in '" +
                 document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "'");
  }
  const json& metadata = kube::ObjectAt(document, "metadata");
  const std::string name = kube::TextAt(metadata, "name");
  std::string namespace_name = kube::TextAt(metadata, "namespace");

  // The type is looked up before the name is checked, so an unknown kind is reported as such even
  // when the name is missing too.
  std::optional<kube::ResourceType> type = cluster.TypeOf(api_version, kind);
  if (!type) {
    return Error("resource mapping not found for name: \"" + name + "\" namespace: \"" +
                 (namespace_name.empty() ? invocation.namespace_name.value_or("") : namespace_name) +
                 "\" from \"STDIN\": no matches for kind \"" + kind + "\" in version \"" + api_version +
                 "\"");
  }
  if (name.empty()) return Error("resource name may not be empty");
  // These names are refused before KeyOf builds a storage key from them.
  if (name == "." || name == ".." || name.find_first_of("/%") != std::string::npos) {
    return Error("The " + kind + " \"" + name + "\" is invalid: metadata.name: Invalid value: \"" + name +
                 "\": may not be '.' or '..' and may not contain '/' or '%'");
  }

  json object = document;
  if (type->namespaced) {
    // Only two explicit namespaces that differ are a conflict. If just one side names a namespace,
    // that one is used.
    if (invocation.namespace_name && !namespace_name.empty() &&
        namespace_name != *invocation.namespace_name) {
      return Error("the namespace from the provided object \"" + namespace_name +
                   "\" does not match the namespace \"" + *invocation.namespace_name +
                   "\". You must pass '--namespace=" + namespace_name + "' to perform this operation.");
    }
    // A document without a namespace takes the one from the command line, or "default" when
    // neither gives one.
    if (namespace_name.empty()) namespace_name = invocation.namespace_name.value_or("default");
    if (!IsDnsLabel(namespace_name)) {
      return Error("The " + kind + " \"" + name + "\" is invalid: metadata.namespace: Invalid value: \"" +
                   namespace_name +
                   "\": a lowercase RFC 1123 label must consist of lower case alphanumeric "
                   "characters or '-', and must start and end with an alphanumeric character");
    }
    // Written back so that the object and its key agree on the namespace even when the document
    // named none.
    object["metadata"]["namespace"] = namespace_name;
  } else {
    // For a cluster-wide type a namespace in the document or on the command line is dropped
    // without an error. Testing contains first avoids creating an empty metadata field by
    // indexing.
    namespace_name.clear();
    if (object.contains("metadata") && object["metadata"].is_object()) object["metadata"].erase("namespace");
  }
  // Namespaced objects must pass the same test on their namespace, so a Namespace with any other
  // name could never hold one.
  if (type->kind == "Namespace" && type->group.empty() && !IsDnsLabel(name)) {
    return Error("The Namespace \"" + name + "\" is invalid: metadata.name: Invalid value: \"" + name +
                 "\": a lowercase RFC 1123 label must consist of lower case alphanumeric characters or '-'");
  }
  // The key is built in its own statement because the next one moves the type away.
  ObjectKey key = cluster.KeyOf(*type, namespace_name, name);
  return Manifest{std::move(*type), std::move(key), std::move(object)};
}

Status RemoveObject(Cluster& cluster, const Manifest& manifest) {
  const kube::ResourceType& type = manifest.type;
  // A namespace is not taken out of the store here; its deletion is handed over whole, and the
  // status of that call is the result.
  if (type.group.empty() && type.kind == "Namespace") return BeginNamespaceDeletion(cluster, manifest.object);
  // Only a failure stops the removal; the bool itself is not looked at, so the steps for a
  // definition run whichever value it has.
  Result<bool> removed = cluster.store().Remove(manifest.key);
  if (!removed) return removed.error();
  if (type.group == DefinitionType().group && type.kind == DefinitionType().kind) {
    // The defined type is read from the manifest, not the store, so it is still available after
    // the removal above. If it cannot be derived, the definition is still deregistered but
    // RemoveKind is not called.
    std::optional<kube::ResourceType> defined = kube::TypeFromDefinition(manifest.object);
    cluster.DefinitionRemoved(manifest.key.name);
    if (defined) return cluster.store().RemoveKind(defined->group, defined->kind);
  }
  return Ok();
}

}  // namespace zorvan::demo

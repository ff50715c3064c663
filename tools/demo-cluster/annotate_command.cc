/*
 * Sets annotations on stored objects of the demo cluster. The words of the command are first
 * sorted into objects and updates, and nothing is loaded until both lists are filled. Each object
 * is then resolved to a type and key, loaded, changed in memory and saved on its own. A missing
 * object is reported and skipped, while other failures end the command and leave the objects saved
 * before it annotated.
 */
#include "commands.h"
#include "kube/json_fields.h"
#include "log/output.h"

namespace zorvan::demo {
using nlohmann::json;

int RunAnnotate(Cluster& cluster, const Invocation& invocation) {
  std::vector<std::pair<std::string, std::string>> objects;  // type word, name
  std::vector<std::pair<std::string, std::string>> updates;  // key, value
  for (size_t i = 1; i < invocation.words.size(); ++i) {
    const std::string& word = invocation.words[i];
    // The equals sign is tested before the slash because keys and values may hold slashes:
    // example.com/team=a/b gives the key example.com/team and the value a/b.
    if (const size_t equals = word.find('='); equals != std::string::npos) {
      updates.emplace_back(word.substr(0, equals), word.substr(equals + 1));
    } else if (const size_t slash = word.find('/'); slash != std::string::npos) {
      objects.emplace_back(word.substr(0, slash), word.substr(slash + 1));
    } else if (objects.empty() && i + 1 < invocation.words.size()) {
      // The two-word form is taken only for the first object. The increment consumes the name, so
      // the loop does not read it again.
      objects.emplace_back(word, invocation.words[++i]);
    } else {
      return Fail("the demo cluster only takes TYPE/NAME or TYPE NAME, then KEY=VALUE");
    }
  }
  if (objects.empty())
    return Fail("one or more resources must be specified as <resource> <name> or <resource>/<name>");
  if (updates.empty()) return Fail("at least one annotation update is required");

  int status = 0;
  for (const auto& [word, name] : objects) {
    Result<kube::ResourceType> type = cluster.TypeNamed(word);
    if (!type) return Fail(type.error().message());
    const ObjectKey key = cluster.KeyOf(*type, invocation.namespace_name.value_or("default"), name);
    Result<std::optional<json>> stored = cluster.store().Load(key);
    if (!stored) return Fail(stored.error().message());
    if (!stored->has_value()) {
      log::WriteStderr("Error from server (NotFound): " + type->QualifiedPlural() + " \"" + name +
                       "\" not found\n");
      status = 1;
      continue;
    }
    json object = std::move(**stored);
    // Indexing creates missing levels as null, which the next line turns into an object so that
    // the key lookups below work.
    json& annotations = object["metadata"]["annotations"];
    if (!annotations.is_object()) annotations = json::object();
    for (const auto& [annotation, value] : updates) {
      const std::string held = kube::TextAt(annotations, annotation);
      // Setting the value an annotation already has is no conflict, even without overwrite. A real
      // conflict returns before Save, so this object stays as it was stored.
      if (!invocation.overwrite && annotations.contains(annotation) && held != value) {
        return Fail("--overwrite is false but found the following declared annotation(s): '" + annotation +
                    "' already has a value (" + held + ")");
      }
      annotations[annotation] = value;
    }
    if (Status saved = cluster.store().Save(key, object); !saved) return Fail(saved.error().message());
    log::WriteStdout(type->DisplayName() + "/" + name + " annotated\n");
  }
  return status;
}

}  // namespace zorvan::demo

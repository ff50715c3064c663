/*
 * Deletes objects from the demo cluster's store, either those of a YAML stream or those named by
 * type and name. Both entry points build a Manifest for each object and hand it to DeleteObject,
 * whose answer Report writes out and turns into a status. A failure on one object does not stop
 * the rest: the loops go on and return a failing status at the end.
 */
#include "commands.h"
#include "kube/json_fields.h"
#include "kube/yaml_stream.h"
#include "log/output.h"
#include "manifest.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

std::string NotFound(const kube::ResourceType& type, const std::string& name, bool from_stream) {
  return std::string("Error from server (NotFound): ") +
         (from_stream ? "error when deleting \"STDIN\": " : "") + type.QualifiedPlural() + " \"" + name +
         "\" not found";
}

// Deletes one resolved object; answers nothing when it is absent and absence
// is tolerated.
Result<std::optional<std::string>> DeleteObject(Cluster& cluster, const Invocation& invocation,
                                                Manifest manifest, bool from_stream) {
  // There are three outcomes: the load failed, it worked but found nothing, or it found the
  // object. A dry run loads too, so it reports a missing object just as a real deletion does.
  Result<std::optional<json>> stored = cluster.store().Load(manifest.key);
  if (!stored) return Error("error: " + stored.error().message());
  if (!stored->has_value()) {
    if (invocation.ignore_not_found) return std::optional<std::string>();
    return Error(NotFound(manifest.type, manifest.key.name, from_stream));
  }
  if (invocation.dry_run.empty()) {
    // RemoveObject gets the object as stored, not the document from the stream; for a deletion by
    // name the manifest holds only a null value until here.
    manifest.object = std::move(**stored);
    if (Status removed = RemoveObject(cluster, manifest); !removed) {
      return Error("error: " + removed.error().message());
    }
  }
  return std::optional<std::string>(manifest.type.DisplayName() + " \"" + manifest.key.name + "\" deleted" +
                                    DryRunSuffix(invocation));
}

int Report(const Result<std::optional<std::string>>& answer) {
  if (!answer) {
    // The message already carries its whole prefix, such as "Error from server (NotFound): ", so
    // it does not go through Fail, which would put "error: " before it.
    log::WriteStderr(answer.error().message() + "\n");
    return 1;
  }
  if (answer->has_value()) log::WriteStdout(**answer + "\n");
  return 0;
}

}  // namespace

int RunDeleteStream(Cluster& cluster, const Invocation& invocation, std::string_view stream) {
  // The whole stream is parsed before the first deletion, so a stream with a broken document
  // deletes nothing.
  Result<std::vector<json>> documents = kube::ParseYamlStream(stream);
  if (!documents) {
    return Fail("error parsing STDIN: " + documents.error().message());
  }
  if (documents->empty()) {
    log::WriteStdout("No resources found\n");
    return 0;
  }
  int status = 0;
  for (const json& document : *documents) {
    Result<Manifest> manifest = ResolveManifest(cluster, document, invocation);
    if (!manifest) {
      status = Fail(manifest.error().message());
      continue;
    }
    if (Report(DeleteObject(cluster, invocation, std::move(*manifest), true)) != 0) status = 1;
  }
  return status;
}

int RunDeleteNamed(Cluster& cluster, const Invocation& invocation) {
  // Needs at least the verb in words, since the copy starts one past it.
  std::vector<std::string> words(invocation.words.begin() + 1, invocation.words.end());
  if (words.empty()) return Fail("You must provide one or more resources by argument or filename.");
  std::string kind_word = words.front();
  std::vector<std::string> names(words.begin() + 1, words.end());
  // In TYPE/NAME the name moves to the front of the list: "ns/demo" becomes type "ns" and names
  // {"demo"}, the same as "ns demo".
  if (const size_t slash = kind_word.find('/'); slash != std::string::npos) {
    names.insert(names.begin(), kind_word.substr(slash + 1));
    kind_word = kind_word.substr(0, slash);
  }
  if (names.empty()) return Fail("resource(s) were provided, but no name was specified");
  Result<kube::ResourceType> type = cluster.TypeNamed(kind_word);
  if (!type) return Fail(type.error().message());
  int status = 0;
  for (const std::string& name : names) {
    Manifest manifest{*type, cluster.KeyOf(*type, invocation.namespace_name.value_or("default"), name),
                      json()};
    if (Report(DeleteObject(cluster, invocation, std::move(manifest), false)) != 0) status = 1;
  }
  return status;
}

}  // namespace zorvan::demo

/*
 * Builds the flags for kubectl's pruning and asks kubectl for the objects that a label selector
 * matches. The query joins all types into one get call, runs it under the connection's limit and
 * parses the output stream alone. Each item then becomes a LabelledObject, and one item that
 * cannot be read fails the whole query.
 */
#include "cluster/prune.h"

#include "cluster/json_read.h"
#include "cluster/process.h"
#include "cluster/queries.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

// A missing member and one that is not a text both read as empty, so callers cannot tell them
// apart.
std::string TextOf(const json& object, const char* key) {
  const std::string* text = Text(Member(object, key));
  return text != nullptr ? *text : std::string();
}

// Only an item that is not an object is an error. Without metadata the name, namespace and labels
// stay empty.
Result<LabelledObject> ReadObject(const json& object) {
  if (!object.is_object()) return Error("expected an object, got " + std::string(KindName(object.type())));
  LabelledObject found{TextOf(object, "apiVersion"), TextOf(object, "kind"), "", "", {}};
  const json* metadata = Member(object, "metadata");
  if (metadata == nullptr) return found;
  found.name = TextOf(*metadata, "name");
  found.namespaceName = TextOf(*metadata, "namespace");
  if (const json* labels = Member(*metadata, "labels"); labels != nullptr && labels->is_object()) {
    for (const auto& [key, value] : labels->items()) {
      // Labels with other values are dropped without an error: {"a":"b","n":7} leaves just a=b.
      if (value.is_string()) found.labels.emplace_back(key, value.get<std::string>());
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> PruneFlags(const PruneArguments& prune) {
  std::vector<std::string> flags = {"--prune", "--selector=" + prune.selector};
  flags.reserve(flags.size() + prune.allowlist.size());
  for (const std::string& kind : prune.allowlist) flags.push_back("--prune-allowlist=" + kind);
  return flags;
}

Result<std::vector<LabelledObject>> KubectlGetLabelled(const Connection& connection,
                                                       std::string_view namespaceName,
                                                       const std::vector<std::string>& types,
                                                       std::string_view selector) {
  std::vector<LabelledObject> found;
  // With no types there is nothing to name after get, so the answer is empty and no child is
  // started.
  if (types.empty()) return found;
  std::string typeList;
  // The list is empty only before the first type, so commas fall between entries and never lead.
  for (const std::string& type : types) typeList.append(typeList.empty() ? "" : ",").append(type);
  std::vector<std::string> argv = QueryCommand(connection);
  argv.insert(argv.end(), {"get", typeList, "--namespace=" + std::string(namespaceName),
                           "--selector=" + std::string(selector), "-o", "json"});
  const CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  // Checked before parsing, so what a failed run managed to write is not taken for an answer.
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err).Wrap("error executing 'kubectl get' command: ");
  }
  // Only the identity and the labels are read; a secret's data is never kept.
  Result<json> parsed =
      ParseJsonList(run.out, {{"apiVersion", "kind", "metadata"}, {"name", "namespace", "labels"}});
  if (!parsed.ok()) return parsed.error().Wrap("unable to parse kubectl json output: ");
  const json* items = Member(*parsed, "items");
  // A reply without a list is an error here, so that it cannot pass for a query that matched
  // nothing.
  if (items == nullptr || !items->is_array()) {
    return Error("unable to parse kubectl json output: items: expected a list");
  }
  found.reserve(items->size());
  for (const json& item : *items) {
    Result<LabelledObject> one = ReadObject(item);
    if (!one.ok()) return one.error().Wrap("unable to parse kubectl json output: ");
    found.push_back(std::move(*one));
  }
  return found;
}

}  // namespace zorvan::cluster

/*
 * Asks kubectl which of the given objects exist and whether they carry the creation mark, and sets
 * that mark on objects. Both calls extend a base command for the connection with one TYPE/NAME
 * argument per object, run kubectl once, and turn a failed run into an error that names the
 * subcommand. The reading side then parses the JSON output and reduces each object to its
 * reference and a flag. An empty list of objects returns early without starting kubectl.
 */
#include "cluster/ownership.h"

#include "cluster/json_read.h"
#include "cluster/process.h"
#include "cluster/queries.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

std::vector<std::string> WithObjects(std::vector<std::string> argv, const std::vector<ObjectRef>& refs) {
  for (const ObjectRef& ref : refs) argv.push_back(TypeArgument(ref) + "/" + ref.name);
  return argv;
}

// Gives an empty string when Text finds none, so a field that can't be read does not fail the
// whole object.
std::string TextOf(const json& object, const char* key) {
  const std::string* text = Text(Member(object, key));
  return text != nullptr ? *text : std::string();
}

// Only a value that is not a JSON object is an error. Without metadata the name stays empty, and
// without annotations the object counts as not created by zorvanctl.
Result<LiveObject> ReadObject(const json& object) {
  if (!object.is_object()) return Error("expected an object, got " + std::string(KindName(object.type())));
  LiveObject live;
  live.ref.apiVersion = TextOf(object, "apiVersion");
  live.ref.kind = TextOf(object, "kind");
  if (const json* metadata = Member(object, "metadata"); metadata != nullptr) {
    live.ref.name = TextOf(*metadata, "name");
    if (const json* annotations = Member(*metadata, "annotations"); annotations != nullptr) {
      // The temporary string supplies the terminated text that TextOf takes and lives until the
      // whole expression is done. The value has to match as well: the annotation with "someone" in
      // it leaves the flag false.
      live.createdByZorvanctl =
          TextOf(*annotations, std::string(kCreatedByAnnotation).c_str()) == kCreatedByValue;
    }
  }
  return live;
}

}  // namespace

// An apiVersion without a slash, such as "v1", gives the bare kind. Otherwise the parts swap
// places: "apps/v1" with "Deployment" becomes "Deployment.v1.apps".
std::string TypeArgument(const ObjectRef& ref) {
  const size_t slash = ref.apiVersion.find('/');
  if (slash == std::string::npos) return ref.kind;
  return ref.kind + "." + ref.apiVersion.substr(slash + 1) + "." + ref.apiVersion.substr(0, slash);
}

// The result can be shorter than refs and follows the order of kubectl's output, so match entries
// by ref and not by position.
Result<std::vector<LiveObject>> KubectlGetObjects(const Connection& connection,
                                                  const std::vector<ObjectRef>& refs) {
  std::vector<LiveObject> found;
  if (refs.empty()) return found;
  std::vector<std::string> argv = QueryCommand(connection);
  argv.emplace_back("get");
  argv = WithObjects(std::move(argv), refs);
  // With --ignore-not-found a missing object is left out of the output instead of failing the
  // command, so absence does not end up in the error branch below.
  argv.insert(argv.end(), {"--ignore-not-found", "-o", "json"});
  const CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err).Wrap("error executing 'kubectl get' command: ");
  }
  // Nothing at all when none exists; one object alone for one name; a list
  // otherwise.
  if (run.out.find_first_not_of(" \t\r\n") == std::string::npos) return found;
  Result<json> parsed = ParseJson(run.out);
  if (!parsed.ok()) return parsed.error().Wrap("unable to parse kubectl json output: ");
  // The presence of "items" tells a list from a single object.
  const json* items = Member(*parsed, "items");
  if (items == nullptr) {
    Result<LiveObject> one = ReadObject(*parsed);
    if (!one.ok()) return one.error().Wrap("unable to parse kubectl json output: ");
    found.push_back(std::move(*one));
    return found;
  }
  if (!items->is_array()) return Error("unable to parse kubectl json output: items: expected a list");
  // One unreadable item fails the whole call; the objects read before it are not returned.
  for (const json& item : *items) {
    Result<LiveObject> one = ReadObject(item);
    if (!one.ok()) return one.error().Wrap("unable to parse kubectl json output: ");
    found.push_back(std::move(*one));
  }
  return found;
}

// Does not check who created the objects, so callers must pass only those that zorvanctl created
// itself.
Status KubectlMarkCreated(const Connection& connection, const std::vector<ObjectRef>& refs) {
  if (refs.empty()) return Ok();
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  argv.emplace_back("annotate");
  argv = WithObjects(std::move(argv), refs);
  argv.push_back(std::string(kCreatedByAnnotation) + "=" + std::string(kCreatedByValue));
  // Without this flag kubectl refuses to change an annotation that already has another value.
  argv.emplace_back("--overwrite");
  const CapturedRun run = RunCapturing(argv);
  if (run.outcome) {
    return QueryFailure(*run.outcome, run.err).Wrap("error executing 'kubectl annotate' command: ");
  }
  return Ok();
}

}  // namespace zorvan::cluster

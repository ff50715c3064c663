/*
 * Turns a manifest stream into a list of readable problems, one for each rule an object breaks.
 * StreamProblems parses the whole stream first, then passes each document with its number to
 * CheckDocument, which appends to one shared list, so problems come out in stream order. A stream
 * that does not parse gives a single problem, and none of its objects are looked at.
 */
#include "manifest_check.h"

#include <array>
#include <nlohmann/json.hpp>

#include "kube/yaml_stream.h"

namespace zorvan::bundle_test {
using nlohmann::json;

namespace {

// A missing key, a null, a number or a boolean fails here just as an empty string does.
bool IsText(const json& object, std::string_view key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() && !found->get<std::string>().empty();
}

// Falls back on a missing key or a value of another type, but not on an empty string: a name of ""
// is shown as "", a null name as "?".
std::string TextOr(const json& object, std::string_view key, std::string_view fallback) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

void CheckDocument(const json& document, size_t number, std::vector<std::string>& problems) {
  const std::string where = "object " + std::to_string(number);
  if (!document.is_object()) {
    problems.push_back(where + ": not a mapping but " + document.dump());
    return;
  }
  const std::string kind = TextOr(document, "kind", "?");
  const auto metadata = document.find("metadata");
  const bool has_metadata = metadata != document.end() && metadata->is_object();
  // Built before the checks, so even an object without a usable kind or name can be told apart by
  // its number, as in object 2 (? "?").
  const std::string named = where + " (" + kind + " \"" +
                            (has_metadata ? TextOr(*metadata, "name", "?") : std::string("?")) + "\")";
  for (const char* key : {"apiVersion", "kind"}) {
    if (!IsText(document, key)) problems.push_back(named + ": " + key + " is not a non-empty text");
  }
  // The checks below dereference metadata, which may be the end iterator here, so the function has
  // to return first.
  if (!has_metadata) {
    problems.push_back(named + ": metadata is not a mapping");
    return;
  }
  if (!IsText(*metadata, "name")) problems.push_back(named + ": metadata.name is not a non-empty text");
  // A missing kind has become "?", which counts as namespaced, so such an object is also reported
  // when it has no namespace.
  if (!IsClusterScoped(kind) && !IsText(*metadata, "namespace")) {
    problems.push_back(named + ": namespaced kind without metadata.namespace");
  }
}

}  // namespace

// The match is exact and case-sensitive. Any kind not listed counts as namespaced, so a
// cluster-scoped kind has to be added here before streams may carry it without a namespace.
bool IsClusterScoped(std::string_view kind) {
  static constexpr std::array<std::string_view, 10> kKinds = {"Namespace",
                                                              "CustomResourceDefinition",
                                                              "ClusterRole",
                                                              "ClusterRoleBinding",
                                                              "SecurityContextConstraints",
                                                              "MutatingWebhookConfiguration",
                                                              "ValidatingWebhookConfiguration",
                                                              "PriorityClass",
                                                              "StorageClass",
                                                              "ClusterIssuer"};
  for (std::string_view cluster_scoped : kKinds) {
    if (kind == cluster_scoped) return true;
  }
  return false;
}

std::vector<std::string> StreamProblems(std::string_view stream) {
  const Result<std::vector<json>> documents = kube::ParseYamlStream(stream);
  if (!documents) return {"not a YAML stream: " + documents.error().message()};
  std::vector<std::string> problems;
  for (size_t i = 0; i < documents->size(); ++i) CheckDocument((*documents)[i], i + 1, problems);
  return problems;
}

}  // namespace zorvan::bundle_test

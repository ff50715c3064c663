/*
 * Answers the get and wait commands from the demo cluster's stored objects. RunGet parses the
 * selector, then lets the shape of the words choose the path: a comma list of types, several
 * TYPE/NAME words, or one type with optional names, which is the only path with output formats
 * besides JSON. Listings go through ListObjects, which builds pods from their workloads and adds
 * live status to other objects. RunWait checks each target once instead of polling, and may finish
 * the deletion of a namespace. In both, a target that is missing or unmet sets status 1 while the
 * remaining ones are still handled.
 */
#include <algorithm>

#include "commands.h"
#include "jsonpath.h"
#include "kube/json_fields.h"
#include "label_selector.h"
#include "live_status.h"
#include "log/output.h"
#include "namespace_lifecycle.h"

namespace zorvan::demo {
using nlohmann::json;

namespace {

std::string NameOf(const json& object) {
  return kube::TextAt(kube::ObjectAt(object, "metadata"), "name");
}

// Pods are derived on each call rather than read as stored objects: every workload of a built-in
// type that runs pods contributes one entry, built by PodOf. Without a namespace, the workloads of
// all namespaces are taken.
Result<std::vector<json>> ListPods(const Cluster& cluster, const std::optional<std::string>& namespace_name) {
  std::vector<json> pods;
  for (const kube::ResourceType& type : kube::BuiltInTypes()) {
    if (!RunsPods(type)) continue;
    Result<std::vector<json>> workloads = cluster.store().List(type.group, type.kind, namespace_name);
    if (!workloads) return workloads.error();
    for (const json& workload : *workloads) pods.push_back(PodOf(type, workload));
  }
  // The pods arrive grouped by workload type, so they are sorted by name across types. The stable
  // sort keeps pods of equal name, say from two namespaces, in the order they were listed.
  std::stable_sort(pods.begin(), pods.end(),
                   [](const json& a, const json& b) { return NameOf(a) < NameOf(b); });
  return pods;
}

// The one place that decides where a type's objects come from, so callers can treat pods like any
// other type. The group is tested too, because a type of another group may also be called Pod.
Result<std::vector<json>> ListObjects(const Cluster& cluster, const kube::ResourceType& type,
                                      const std::optional<std::string>& namespace_name) {
  if (type.group.empty() && type.kind == "Pod") return ListPods(cluster, namespace_name);
  Result<std::vector<json>> objects = cluster.store().List(type.group, type.kind, namespace_name);
  if (!objects) return objects;
  for (json& object : *objects) object = WithLiveStatus(type, std::move(object));
  return objects;
}

// An empty vector still gives a list, with "items" as an empty array. The doubled braces around
// resourceVersion make metadata an object; a single pair would become an array of two strings.
json AsList(std::vector<json> objects) {
  return json{{"apiVersion", "v1"},
              {"items", std::move(objects)},
              {"kind", "List"},
              {"metadata", {{"resourceVersion", ""}}}};
}

std::string Table(const std::vector<json>& objects, bool with_namespace) {
  // The starting widths are the lengths of the headings NAME and NAMESPACE, so a column is never
  // narrower than its heading.
  size_t name_width = 4;
  size_t namespace_width = 9;
  for (const json& object : objects) {
    name_width = std::max(name_width, NameOf(object).size());
    namespace_width =
        std::max(namespace_width, kube::TextAt(kube::ObjectAt(object, "metadata"), "namespace").size());
  }
  // Adds a gap of three spaces: with "frontend" as the longest name, the column is 8 + 3 = 11
  // characters wide. resize would also cut a longer text, so the widths must be measured over all
  // objects first.
  auto pad = [](std::string text, size_t width) {
    text.resize(width + 3, ' ');
    return text;
  };
  std::string table =
      (with_namespace ? pad("NAMESPACE", namespace_width) : "") + pad("NAME", name_width) + "CREATED AT\n";
  for (const json& object : objects) {
    const json& metadata = kube::ObjectAt(object, "metadata");
    if (with_namespace) table += pad(kube::TextAt(metadata, "namespace"), namespace_width);
    table += pad(NameOf(object), name_width) + kube::TextAt(metadata, "creationTimestamp") + "\n";
  }
  return table;
}

// "get TYPE/NAME TYPE/NAME ...": each word names its own type. As the client
// does, the objects found make a list, and none found with
// --ignore-not-found prints nothing.
int GetObjectsOfTypes(const Cluster& cluster, const Invocation& invocation) {
  std::vector<json> objects;
  int status = 0;
  for (size_t i = 1; i < invocation.words.size(); ++i) {
    const std::string& word = invocation.words[i];
    // RunGet comes here only when every word has a slash, so this is never npos.
    const size_t slash = word.find('/');
    Result<kube::ResourceType> type = cluster.TypeNamed(word.substr(0, slash));
    if (!type) return Fail(type.error().message());
    const std::string name = word.substr(slash + 1);
    Result<std::optional<json>> stored =
        cluster.store().Load(cluster.KeyOf(*type, invocation.namespace_name.value_or("default"), name));
    if (!stored) return Fail(stored.error().message());
    if (stored->has_value()) {
      objects.push_back(WithLiveStatus(*type, std::move(**stored)));
    } else if (!invocation.ignore_not_found) {
      log::WriteStderr("Error from server (NotFound): " + type->QualifiedPlural() + " \"" + name +
                       "\" not found\n");
      status = 1;
    }
  }
  if (invocation.output != "json")
    return Fail("the demo cluster lists objects of several types only as -o json");
  // Without --ignore-not-found, a search that finds nothing still prints an empty list, along with
  // status 1.
  if (objects.empty() && invocation.ignore_not_found) return status;
  // The replace handler puts a replacement character where a string holds invalid UTF-8; the
  // default handler would throw.
  log::WriteStdout(AsList(std::move(objects)).dump(4, ' ', false, json::error_handler_t::replace) + "\n");
  return status;
}

// "get TYPE,TYPE -l SELECTOR -o json": the objects of every type that the
// selector matches, in one list.
int GetLabelledOfTypes(const Cluster& cluster, const Invocation& invocation, const LabelSelector& selector) {
  if (invocation.words.size() > 2) return Fail("the demo cluster lists several types only without names");
  std::vector<json> objects;
  std::string_view types = invocation.words[1];
  // Takes one type off the front per round: "pods,services" gives "pods", then "services", where
  // no comma is left and the view becomes empty. A trailing comma adds no further type.
  while (!types.empty()) {
    const size_t comma = types.find(',');
    Result<kube::ResourceType> type = cluster.TypeNamed(types.substr(0, comma));
    if (!type) return Fail(type.error().message());
    types = comma == std::string_view::npos ? std::string_view() : types.substr(comma + 1);
    // The namespace has three forms: an empty string for types without namespaces, a name for a
    // single namespace, and nullopt for all of them.
    std::optional<std::string> namespace_name = std::string();
    if (type->namespaced && !invocation.all_namespaces)
      namespace_name = invocation.namespace_name.value_or("default");
    if (type->namespaced && invocation.all_namespaces) namespace_name = std::nullopt;
    Result<std::vector<json>> listed = ListObjects(cluster, *type, namespace_name);
    if (!listed) return Fail(listed.error().message());
    for (json& object : *listed) {
      if (selector.Matches(object)) objects.push_back(std::move(object));
    }
  }
  if (invocation.output != "json")
    return Fail("the demo cluster lists objects of several types only as -o json");
  log::WriteStdout(AsList(std::move(objects)).dump(4, ' ', false, json::error_handler_t::replace) + "\n");
  return 0;
}

}  // namespace

int RunGet(const Cluster& cluster, const Invocation& invocation) {
  if (invocation.words.size() < 2) return Fail("You must specify the type of resource to get.");
  Result<LabelSelector> selector = LabelSelector::Parse(invocation.selector);
  if (!selector) return Fail(selector.error().message());
  if (invocation.words[1].find(',') != std::string::npos)
    return GetLabelledOfTypes(cluster, invocation, *selector);
  // A single TYPE/NAME word is left to the code below, which prints the bare object instead of a
  // list.
  if (invocation.words.size() > 2 &&
      std::all_of(invocation.words.begin() + 1, invocation.words.end(),
                  [](const std::string& word) { return word.find('/') != std::string::npos; })) {
    return GetObjectsOfTypes(cluster, invocation);
  }
  std::string kind_word = invocation.words[1];
  std::vector<std::string> names(invocation.words.begin() + 2, invocation.words.end());
  // "deployment/web" becomes the type "deployment" and the name "web", put ahead of any names that
  // follow, so both spellings continue alike.
  if (const size_t slash = kind_word.find('/'); slash != std::string::npos) {
    names.insert(names.begin(), kind_word.substr(slash + 1));
    kind_word = kind_word.substr(0, slash);
  }
  Result<kube::ResourceType> type = cluster.TypeNamed(kind_word);
  if (!type) return Fail(type.error().message());

  std::optional<std::string> namespace_name = std::string();
  if (type->namespaced) {
    // Names are looked up in one namespace even with all_namespaces set; only a listing without
    // names spans them all.
    namespace_name = invocation.all_namespaces && names.empty()
                         ? std::nullopt
                         : std::optional<std::string>(invocation.namespace_name.value_or("default"));
  }
  // Names are also resolved from the full listing, since pods are built there and have to be found
  // by name too.
  Result<std::vector<json>> listed = ListObjects(cluster, *type, namespace_name);
  if (!listed) return Fail(listed.error().message());

  int status = 0;
  std::vector<json> objects;
  if (names.empty()) {
    objects = std::move(*listed);
    std::erase_if(objects, [&](const json& object) { return !selector->Matches(object); });
  } else {
    for (const std::string& name : names) {
      const auto found = std::find_if(listed->begin(), listed->end(),
                                      [&](const json& object) { return NameOf(object) == name; });
      if (found != listed->end()) {
        // Copied, not moved, because the same name may be given twice and must be found intact
        // again. Results follow the order of the names.
        objects.push_back(*found);
      } else if (!invocation.ignore_not_found) {
        log::WriteStderr("Error from server (NotFound): " + type->QualifiedPlural() + " \"" + name +
                         "\" not found\n");
        status = 1;
      }
    }
  }

  const std::string& output = invocation.output;
  if (output == "json") {
    // Only a request for exactly one name prints the object itself; a listing that happens to
    // match one object stays a list.
    if (!names.empty() && names.size() == 1) {
      if (!objects.empty())
        log::WriteStdout(objects.front().dump(4, ' ', false, json::error_handler_t::replace) + "\n");
    } else {
      log::WriteStdout(AsList(std::move(objects)).dump(4, ' ', false, json::error_handler_t::replace) + "\n");
    }
  } else if (output == "name") {
    for (const json& object : objects) log::WriteStdout(type->DisplayName() + "/" + NameOf(object) + "\n");
  } else if (output.starts_with("jsonpath=")) {
    // Returns early because front() must not be called on an empty vector.
    if (objects.empty()) return status;
    // With one name, a path starts at the object, as in {.metadata.name}; otherwise it starts at
    // the list, as in {.items[0].metadata.name}.
    const json subject = names.size() == 1 ? objects.front() : AsList(std::move(objects));
    Result<std::string> text = RenderJsonPath(output.substr(9), subject);
    if (!text) return Fail(text.error().message());
    log::WriteStdout(*text);
  } else if (output.empty()) {
    if (objects.empty()) {
      // Names that were not found have been reported above or are meant to be ignored, so this
      // message is for plain listings only.
      if (status == 0 && names.empty()) {
        log::WriteStderr(namespace_name && !namespace_name->empty()
                             ? "No resources found in " + *namespace_name + " namespace.\n"
                             : std::string("No resources found\n"));
      }
      return status;
    }
    // nullopt means all namespaces were listed, the one case where rows need a NAMESPACE column.
    log::WriteStdout(Table(objects, !namespace_name.has_value()));
  } else {
    return Fail("unable to match a printer suitable for the output format \"" + output +
                "\", allowed formats are: json,jsonpath,name");
  }
  return status;
}

int RunWait(Cluster& cluster, const Invocation& invocation) {
  std::vector<std::pair<std::string, std::string>> targets;
  for (size_t i = 1; i < invocation.words.size(); ++i) {
    const std::string& word = invocation.words[i];
    const size_t slash = word.find('/');
    if (slash != std::string::npos) {
      targets.emplace_back(word.substr(0, slash), word.substr(slash + 1));
    } else if (i + 1 < invocation.words.size()) {
      // Advances i past the name, which would otherwise be read as the next type: "deployment/web
      // job migrate" gives (deployment, web) and (job, migrate).
      targets.emplace_back(word, invocation.words[++i]);
    } else {
      return Fail("resource(s) were provided, but no name was specified");
    }
  }
  if (targets.empty()) return Fail("resource(s) were provided, but no name was specified");
  int status = 0;
  for (const auto& [kind_word, name] : targets) {
    Result<kube::ResourceType> type = cluster.TypeNamed(kind_word);
    if (!type) return Fail(type.error().message());
    Result<std::optional<json>> stored =
        cluster.store().Load(cluster.KeyOf(*type, invocation.namespace_name.value_or("default"), name));
    if (!stored) return Fail(stored.error().message());
    // For anything but "delete", being stored is enough to count as met; the condition's name is
    // not looked at.
    bool met = stored->has_value();
    if (invocation.wait_for == "delete") {
      // Already gone, so there is nothing to wait for: no message, and the status stays as it was.
      if (!stored->has_value()) continue;
      // Waiting lets a namespace's deletion finish; nothing else goes by itself.
      met = type->kind == NamespaceType().kind && type->group.empty() && IsTerminating(**stored);
      // Finishing the deletion changes the cluster, which is why RunWait takes it non-const. It
      // comes before the success message, so a failure here is not reported as met.
      if (met) {
        if (Status finished = FinishNamespaceDeletion(cluster, name); !finished) {
          return Fail(finished.error().message());
        }
      }
    }
    if (met) {
      log::WriteStdout(type->DisplayName() + "/" + name + " condition met\n");
    } else {
      // Nothing ever changes by itself in the demo cluster, so waiting longer
      // would change nothing.
      log::WriteStderr("error: timed out waiting for the condition on " + type->plural + "/" + name + "\n");
      status = 1;
    }
  }
  return status;
}

}  // namespace zorvan::demo

/*
 * Checks the objects in rendered manifests and reports each problem at a place in the template it
 * came from. Files go in one by one through Add, and Finish must follow the last one, since it
 * checks the objects still waiting and hands over the findings. Built-in kinds are checked by
 * identity alone; definitions, lists and custom resources are parsed whole. A custom resource
 * whose definition has not been seen yet is held back until Finish, so the order of files does not
 * matter to it.
 */
#include "operations/rendered_objects.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "config/file_system.h"
#include "kube/json_fields.h"
#include "kube/kinds.h"
#include "kube/schema_check.h"
#include "kube/yaml_stream.h"
#include "operations/manifest_objects.h"
#include "operations/template_place.h"
#include "render/template_files.h"
#include "text/json_string.h"

namespace zorvan::operations {
namespace {

using nlohmann::json;

// What is wrong with one field of an object: the field path (to place it in
// the template) and the text that says it.
struct Problem {
  std::string path;
  std::string text;
};

std::string Quoted(std::string_view text) {
  std::string quoted;
  text::AppendJsonString(quoted, text);
  return quoted;
}

// Accepts "v1" and "apps/v1". Refuses an empty text, "/v1", "apps/", "a/b/c" and anything with a
// space or tab.
bool IsVersionText(std::string_view api_version) {
  const size_t slash = api_version.find('/');
  if (slash != std::string_view::npos &&
      (slash == 0 || api_version.find('/', slash + 1) != std::string_view::npos))
    return false;
  return !api_version.empty() && api_version.back() != '/' &&
         api_version.find_first_of(" \t") == std::string_view::npos;
}

}  // namespace

// Holds the state shared by all files of one check. A file is known by its index in paths_, and
// held objects, cached template texts and the keys of seen_ all refer to it by that number.
class RenderedObjectCheck::Checker {
 public:
  explicit Checker(std::string_view base_directory) : base_directory_(base_directory) {}

  void Read(const render::RenderedFile& rendered) {
    // Taken before the push, so that the number is the index of this file's path.
    const size_t file = paths_.size();
    paths_.push_back(rendered.path);
    const std::vector<std::string_view>& pieces = rendered.output.pieces();
    Result<std::vector<ManifestObject>> objects = ListManifestObjects(pieces);
    if (!objects) {
      // A file that cannot be split into objects gets this one finding, and none of its objects is
      // checked.
      AddWhole(file, "the rendered manifest is not valid YAML: " + objects.error().message());
      return;
    }
    std::string text;
    for (ManifestObject& object : *objects) {
      const std::string group = kube::GroupOf(object.apiVersion);
      // Definitions and lists must be singled out before the test for built-in groups, which would
      // check them by identity only and never look at their content.
      const bool definition = group == "apiextensions.k8s.io" && object.kind == "CustomResourceDefinition";
      const bool list = object.apiVersion == "v1" && object.kind.ends_with("List");
      if (!definition && !list && kube::IsBuiltInGroup(group)) {
        Check(file, object, nullptr);
        continue;
      }
      // Only these are read whole.
      if (text.empty()) rendered.output.AppendTo(text);
      std::string document = text.substr(object.begin, object.end - object.begin);
      if (!definition && !list && DefinitionOf(group, object.kind) == nullptr) {
        // Its definition may come from a later file.
        held_.push_back({file, std::move(object), std::move(document)});
        continue;
      }
      CheckWhole(file, object, document);
    }
  }

  void Finish(std::vector<Finding>& findings) {
    // Held objects come first because checking them can still add to reported_. An object whose
    // definition never turned up is checked by identity alone.
    for (const Held& held : held_) {
      if (DefinitionOf(kube::GroupOf(held.object.apiVersion), held.object.kind) == nullptr) {
        Check(held.file, held.object, nullptr);
      } else {
        CheckWhole(held.file, held.object, held.document);
      }
    }
    held_.clear();
    for (Reported& reported : reported_) {
      if (reported.others > 0) {
        // The count covers objects folded into the first finding: three Secrets with the same
        // problem end in "(and 2 more Secrets)", two in "(and 1 more Secret)".
        reported.finding.message += " (and " + std::to_string(reported.others) + " more " +
                                    (reported.kind.empty() ? std::string("object") : reported.kind) +
                                    (reported.others == 1 ? ")" : "s)");
      }
      findings.push_back(std::move(reported.finding));
    }
    reported_.clear();
  }

 private:
  struct Reported {
    Finding finding;
    std::string kind;
    size_t others = 0;
  };
  struct Held {
    size_t file = 0;
    ManifestObject object;
    std::string document;
  };

  void NoteDefinition(const json& definition) {
    const std::optional<kube::ResourceType> type = kube::TypeFromDefinition(definition);
    // A later definition of the same group and kind replaces the earlier one. The version is not
    // part of the key, as one definition can serve several.
    if (type) definitions_.insert_or_assign(type->group + "/" + type->kind, definition);
  }

  const json* DefinitionOf(const std::string& group, const std::string& kind) const {
    const auto found = definitions_.find(group + "/" + kind);
    return found == definitions_.end() ? nullptr : &found->second;
  }

  // A document read as kubectl reads it: a definition is noted, a list's
  // items are checked each, a custom resource against its definition.
  void CheckWhole(size_t file, const ManifestObject& identity, std::string_view document) {
    Result<std::vector<json>> parsed = kube::ParseYamlStream(document);
    if (!parsed) {
      AddWhole(file, "the rendered manifest is not valid YAML: " + parsed.error().message());
      return;
    }
    for (const json& object : *parsed) {
      if (identity.apiVersion == "v1" && identity.kind.ends_with("List")) {
        // Each item is checked under its own identity, and the list itself is then skipped. A list
        // without an array of items falls through and is checked like any other object.
        if (const json* items = kube::Member(object, "items"); items != nullptr && items->is_array()) {
          for (const json& item : *items) {
            const json& metadata = kube::ObjectAt(item, "metadata");
            ManifestObject named;
            named.apiVersion = kube::TextAt(item, "apiVersion");
            named.kind = kube::TextAt(item, "kind");
            named.name = kube::TextAt(metadata, "name");
            named.namespaceName = kube::TextAt(metadata, "namespace");
            Check(file, named, &item);
          }
          continue;
        }
      }
      if (identity.kind == "CustomResourceDefinition") NoteDefinition(object);
      Check(file, identity, &object);
    }
  }

  // The identity of every object; the schema of a custom resource whose
  // definition is known, when the whole object is at hand.
  void Check(size_t file, const ManifestObject& identity, const json* object) {
    std::vector<Problem> problems;
    const std::string& api_version = identity.apiVersion;
    const std::string& kind = identity.kind;
    if (api_version.empty()) {
      problems.push_back({"apiVersion", "apiVersion: Required value"});
    } else if (!IsVersionText(api_version)) {
      problems.push_back({"apiVersion", "apiVersion: Invalid value: " + Quoted(api_version) +
                                            ": must be VERSION or GROUP/VERSION"});
    }
    if (kind.empty()) problems.push_back({"kind", "kind: Required value"});
    if (identity.name.empty()) problems.push_back({"metadata.name", "metadata.name: Required value"});

    const std::string group = kube::GroupOf(api_version);
    // Stays unset when the kind is not known. The missing-namespace problem below is then not
    // raised, since nothing says whether the kind needs one.
    std::optional<bool> namespaced;
    if (kube::IsBuiltInGroup(group)) {
      for (const kube::ResourceType& type : kube::BuiltInTypes()) {
        if (type.group == group && type.kind == kind) namespaced = type.namespaced;
      }
    } else if (const json* definition = DefinitionOf(group, kind); definition != nullptr) {
      const std::optional<kube::ResourceType> type = kube::TypeFromDefinition(*definition);
      if (type) namespaced = type->namespaced;
      if (object != nullptr) CheckCustomResource(*definition, type, api_version, *object, problems);
    }
    if (namespaced.value_or(false) && identity.namespaceName.empty()) {
      problems.push_back(
          {"metadata.namespace", "metadata.namespace: Required value: " + kind + " objects are namespaced"});
    }
    if (problems.empty()) return;
    // Gives "Secret zorvan/keys", "Secret keys" without a namespace, or "object (no name)" when
    // both kind and name are missing.
    std::string named = kind.empty() ? std::string("object") : kind;
    named += ' ';
    named += identity.namespaceName.empty() ? "" : identity.namespaceName + "/";
    named += identity.name.empty() ? "(no name)" : identity.name;
    for (Problem& problem : problems) Add(file, kind, named, problem);
  }

  void CheckCustomResource(const json& definition, const std::optional<kube::ResourceType>& type,
                           const std::string& api_version, const json& object,
                           std::vector<Problem>& problems) {
    if (!type) return;
    const std::string version = kube::VersionOf(api_version);
    // With a version the definition does not list there is no schema to compare against, so this
    // one problem replaces the field checks.
    if (std::find(type->versions.begin(), type->versions.end(), version) == type->versions.end()) {
      std::string served;
      for (const std::string& name : type->versions) {
        served += (served.empty() ? "" : ", ") + Quoted(type->group + "/" + name);
      }
      problems.push_back({"apiVersion", "apiVersion: Unsupported value: " + Quoted(api_version) +
                                            ": supported values: " + served});
      return;
    }
    const json* schema = kube::VersionSchema(definition, version);
    if (schema == nullptr) return;
    kube::SchemaFindings found = schema_checker_.Check(*schema, object);
    for (std::string& path : found.unknown) {
      // The text is made before the path is moved away; the loop below keeps the same order.
      std::string text = "unknown field " + Quoted(path);
      problems.push_back({std::move(path), std::move(text)});
    }
    for (kube::SchemaFinding& invalid : found.invalid) {
      std::string text = invalid.path + ": " + invalid.message;
      problems.push_back({std::move(invalid.path), std::move(text)});
    }
  }

  // Folds repeats: the key is file, kind and problem text, without the object's name. A template
  // that makes ten objects with the same mistake thus yields one finding, named after the first,
  // with `others` at 9.
  void Add(size_t file, const std::string& kind, const std::string& named, const Problem& problem) {
    std::string key = std::to_string(file);
    key += '\n';
    key += kind;
    key += '\n';
    key += problem.text;
    // The size is the index the new entry will get, so the push below must follow before anything
    // else is added to reported_.
    const auto [at, fresh] = seen_.try_emplace(std::move(key), reported_.size());
    if (!fresh) {
      ++reported_[at->second].others;
      return;
    }
    const TemplatePlace place = FindTemplatePlace(TemplateText(file), kind, problem.path);
    reported_.push_back({{paths_[file], place.line, place.column, named + ": " + problem.text}, kind, 0});
  }

  // A problem of the file as a whole.
  void AddWhole(size_t file, std::string message) {
    // Bypasses seen_, so these are not folded together. The place is the start of the file because
    // no single field is to blame.
    reported_.push_back({{paths_[file], 1, 1, std::move(message)}, "", 0});
  }

  // Reads a template when a finding first needs it and keeps it. A file that cannot be read is
  // kept as an empty text, so it is not tried again. The view points into the cached entry, which
  // stays in place as the map grows.
  std::string_view TemplateText(size_t file) {
    auto found = texts_.find(file);
    if (found == texts_.end()) {
      Result<config::FileText> text =
          config::ReadLargeFile(render::ResolvePath(paths_[file], base_directory_));
      found = texts_.emplace(file, text ? std::move(*text) : config::FileText{}).first;
    }
    return found->second.view();
  }

  std::string base_directory_;
  std::vector<std::string> paths_;           // of the files read, by number
  std::map<std::string, json> definitions_;  // by group and kind
  std::vector<Held> held_;
  kube::SchemaChecker schema_checker_;
  std::unordered_map<std::string, size_t> seen_;  // index in reported_ by file, kind and problem
  std::vector<Reported> reported_;
  std::unordered_map<size_t, config::FileText> texts_;
};

RenderedObjectCheck::RenderedObjectCheck(std::string_view base_directory)
    : checker_(std::make_unique<Checker>(base_directory)) {}
// Defined here because the unique_ptr needs the complete Checker to delete it.
RenderedObjectCheck::~RenderedObjectCheck() = default;

void RenderedObjectCheck::Add(const render::RenderedFile& file) {
  checker_->Read(file);
}

void RenderedObjectCheck::Finish(std::vector<Finding>& findings) {
  checker_->Finish(findings);
}

}  // namespace zorvan::operations

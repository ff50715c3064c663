#include "operations/manifest_objects.h"

#include <yaml.h>

#include <memory>

namespace zorvan::operations {
namespace {

bool IsSeparatorLine(std::string_view line) {
  if (!line.starts_with("---")) return false;
  const size_t rest = line.find_first_not_of(" \t\r\n", 3);
  return rest == std::string_view::npos || line[rest] == '#';
}

// A loaded document, freed with the parser.
class LoadedDocument {
 public:
  explicit LoadedDocument(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    loaded_ = yaml_parser_load(&parser_, &document_) != 0;
  }
  ~LoadedDocument() {
    if (loaded_) yaml_document_delete(&document_);
    yaml_parser_delete(&parser_);
  }
  LoadedDocument(const LoadedDocument&) = delete;
  LoadedDocument& operator=(const LoadedDocument&) = delete;

  Status status() const {
    if (loaded_) return Ok();
    std::string message = "yaml: line " + std::to_string(parser_.problem_mark.line + 1) + ": ";
    message += parser_.problem != nullptr ? parser_.problem : "unreadable document";
    return Error(std::move(message));
  }
  yaml_node_t* root() { return yaml_document_get_root_node(&document_); }

  // The value of a key of a mapping node, or null.
  yaml_node_t* Member(yaml_node_t* mapping, std::string_view key) {
    if (mapping == nullptr || mapping->type != YAML_MAPPING_NODE) return nullptr;
    for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
         ++pair) {
      yaml_node_t* name = yaml_document_get_node(&document_, pair->key);
      if (name != nullptr && name->type == YAML_SCALAR_NODE && Text(name) == key) {
        return yaml_document_get_node(&document_, pair->value);
      }
    }
    return nullptr;
  }

  static std::string Text(const yaml_node_t* node) {
    if (node == nullptr || node->type != YAML_SCALAR_NODE) return "";
    return std::string(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
  }

 private:
  yaml_parser_t parser_;
  yaml_document_t document_;
  bool loaded_ = false;
};

Status AddObject(std::string_view stream, size_t begin, size_t body, size_t end,
                 std::vector<ManifestObject>& objects) {
  LoadedDocument document(stream.substr(body, end - body));
  if (Status loaded = document.status(); !loaded) return loaded;
  yaml_node_t* root = document.root();
  if (root == nullptr || root->type != YAML_MAPPING_NODE) return Ok();
  yaml_node_t* metadata = document.Member(root, "metadata");
  objects.push_back({LoadedDocument::Text(document.Member(root, "apiVersion")),
                     LoadedDocument::Text(document.Member(root, "kind")),
                     LoadedDocument::Text(document.Member(metadata, "name")),
                     LoadedDocument::Text(document.Member(metadata, "namespace")), begin, end});
  return Ok();
}

}  // namespace

Result<std::vector<ManifestObject>> ListManifestObjects(std::string_view stream) {
  std::vector<ManifestObject> objects;
  size_t begin = 0;  // the document with the separator line before it
  size_t body = 0;   // the document alone
  size_t at = 0;
  while (at < stream.size()) {
    const size_t newline = stream.find('\n', at);
    const size_t next = newline == std::string_view::npos ? stream.size() : newline + 1;
    if (IsSeparatorLine(stream.substr(at, next - at))) {
      if (Status added = AddObject(stream, begin, body, at, objects); !added) return added.error();
      begin = at;
      body = next;
    }
    at = next;
  }
  if (Status added = AddObject(stream, begin, body, stream.size(), objects); !added) return added.error();
  return objects;
}

}  // namespace zorvan::operations

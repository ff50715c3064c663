#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result/result.h"

namespace zorvan::operations {

// One document of a manifest stream, as far as its identity goes.
struct ManifestObject {
  std::string apiVersion;
  std::string kind;
  std::string name;
  std::string namespaceName;  // empty when the document names none
  // metadata.labels whose values are texts, in the document's order.
  std::vector<std::pair<std::string, std::string>> labels;
  // The document's bytes in the stream, from the separator line before it
  // (if any) up to the next one.
  size_t begin = 0;
  size_t end = 0;
};

// The documents of a stream, cut where kubectl cuts them (a line that begins
// with "---" followed by nothing but blanks or a comment). Documents that are
// empty or not a mapping are left out. Fails when a document is not YAML.
// Of a document in plain block style (every line at the left margin a
// "key:" of its top-level mapping or a comment) only the apiVersion, kind
// and metadata entries are parsed; a fault elsewhere in it is kubectl's to
// report. Offsets count through the pieces as through one text.
Result<std::vector<ManifestObject>> ListManifestObjects(std::span<const std::string_view> stream);
Result<std::vector<ManifestObject>> ListManifestObjects(std::string_view stream);

}  // namespace zorvan::operations

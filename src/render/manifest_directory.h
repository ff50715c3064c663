#pragma once

// A run's manifest streams as a directory with one file per object, for
// review and GitOps repositories: DIR/010-apply/0007-deployment-zorvan-x.yaml.
// `ls` order is the order of sending, and the files concatenated in that
// order give the streams as --print-yaml prints them.

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::render {

// One stream of a run and the step that sends it ("apply", "delete",
// "oc-apply", ...).
struct SentStream {
  std::string step;
  std::string stream;
};

// One object's text: its document, with the separator line before it and
// any documents without an object in front of it, so that the pieces of a
// stream put together give the stream. Kind, namespace and name are empty
// where the document gives none.
struct ManifestObject {
  std::string_view text;
  std::string kind;
  std::string namespaceName;
  std::string name;
};

// The objects of a stream, in order; documents after the last object go
// with it. A stream without an object gives none.
std::vector<ManifestObject> SplitObjects(std::string_view stream);

// The file name of the n-th (1-based) object of a step.
std::string ObjectFileName(size_t n, const ManifestObject& object);

// Writes each stream, as printed (followed by a line feed), into DIR: a
// folder per step, a file per object, each file readable by its owner
// alone (objects other than Secrets hold keys too). DIR must be empty or
// missing unless `force`, which first removes the folders that an earlier
// run wrote there. On failure nothing that this call created is left.
Status WriteManifestDirectory(const std::string& directory, const std::vector<SentStream>& streams,
                              bool force);

}  // namespace zorvan::render

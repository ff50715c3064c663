#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvan::bundle_test {

// What is wrong with a manifest stream as kubectl would receive it without
// a namespace flag: a stream that is not YAML, or objects that are not
// Kubernetes objects (apiVersion, kind and metadata.name non-empty texts, a
// metadata.namespace for every kind that is not cluster-scoped). Objects
// are counted from 1; empty documents are fine and not counted. Empty when
// the stream is sound.
std::vector<std::string> StreamProblems(std::string_view stream);

bool IsClusterScoped(std::string_view kind);

}  // namespace zorvan::bundle_test

#pragma once

// The values a flag can take, keyed by the flag's long name, so that a flag
// gets its completer wherever in the tree it is declared.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/completion.h"

namespace zorvan::cmd {

// The flag values given on the line before the word being completed, by
// long name; a later value replaces an earlier one.
using GivenValues = std::map<std::string, std::string, std::less<>>;

// All values of the flag (the caller filters them), a request for file
// paths, or nothing for a flag whose values are not known.
Completion FlagValues(std::string_view flagName, const GivenValues& given, const CompletionSources& sources);

// The environment names of an overrides file, in the file's order, each once;
// none when it is no regular file or cannot be read or decoded.
std::vector<std::string> EnvironmentNames(const std::string& overridesPath);

// The context names of `kubectl config get-contexts -o name`, with
// --kubeconfig when the path is not empty; none when kubectl fails.
std::vector<std::string> KubeContextNames(const std::string& kubeconfig);

}  // namespace zorvan::cmd

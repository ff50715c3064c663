#pragma once

#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace zorvan::demo {

// One call of the client, its flags sorted out. Flags the demo cluster has
// no use for (-v=N, --timeout, --validate, --force-conflicts, ...) are
// accepted and dropped.
struct Invocation {
  std::vector<std::string> words;  // the verb and its positional arguments
  std::optional<std::string> namespace_name;
  bool all_namespaces = false;
  std::string output;
  std::string file;
  std::string dry_run;  // "", "client" or "server"
  bool server_side = false;
  bool ignore_not_found = false;
};

Result<Invocation> ParseInvocation(const std::vector<std::string>& args);

}  // namespace zorvan::demo

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::demo {

// One call of the client, its flags sorted out. Flags the demo cluster has
// no use for (-v=N, --validate, --force-conflicts, ...) are accepted and
// dropped where the real client accepts them for the verb, and refused where
// it refuses them.
struct Invocation {
  std::vector<std::string> words;  // the verb and its positional arguments
  std::optional<std::string> namespace_name;
  bool all_namespaces = false;
  std::string output;
  std::string file;
  std::string dry_run;  // "", "client" or "server"
  bool server_side = false;
  bool ignore_not_found = false;
  bool overwrite = false;                    // annotate --overwrite
  std::string wait_for;                      // the condition of wait --for
  std::string context;                       // --context; empty for the current one
  std::string kubeconfig;                    // --kubeconfig; empty for the usual one
  std::string selector;                      // -l, --selector (get, apply, diff)
  bool prune = false;                        // apply --prune, diff --prune
  bool all = false;                          // apply --all: prune without a selector
  std::vector<std::string> prune_allowlist;  // group/version/Kind
};

// Fails with the whole text the real client writes on standard error (one
// or two lines, without the last line feed); its exit status is then 1.
Result<Invocation> ParseInvocation(const std::vector<std::string>& args, std::string_view role = "kubectl");

}  // namespace zorvan::demo

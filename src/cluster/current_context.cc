#include "cluster/current_context.h"

#include <string_view>

#include "cluster/process.h"
#include "gotext/unicode.h"

namespace zorvan::cluster {

std::string KubectlCurrentContext(const Connection& connection) {
  if (!connection.context.empty()) return connection.context;
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  argv.emplace_back("config");
  argv.emplace_back("current-context");
  const CombinedRun run = RunCapturingCombined(argv);
  if (run.outcome) return "";
  return std::string(gotext::TrimSpace(run.text));
}

}  // namespace zorvan::cluster

#include "cluster/connection.h"

namespace zorvan::cluster {

std::vector<std::string> ClientCommand(const Connection& connection, std::string_view program) {
  std::vector<std::string> argv{std::string(program)};
  if (!connection.context.empty()) argv.push_back("--context=" + connection.context);
  if (!connection.kubeconfig.empty()) argv.push_back("--kubeconfig=" + connection.kubeconfig);
  return argv;
}

}  // namespace zorvan::cluster

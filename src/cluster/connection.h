#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::cluster {

// Which cluster kubectl and oc talk to, as our command line chose it: a kube
// configuration file and a context in it. Empty texts leave the choice to the
// client (its KUBECONFIG, its current context), as kubectl does for
// "--context=".
struct Connection {
  std::string context;
  std::string kubeconfig;
  // Whether the service mesh is installed, when the command line states it
  // instead of the cluster being asked (rendering without a cluster).
  std::optional<bool> statedOrlanInstalled;
};

// The beginning of every kubectl or oc command line: the program and the
// connection's flags, written as one word each ("--context=NAME") and before
// the verb, so that no value is taken for a flag and they hold whatever the
// verb's own arguments are (a "--" included).
std::vector<std::string> ClientCommand(const Connection& connection, std::string_view program);

}  // namespace zorvan::cluster

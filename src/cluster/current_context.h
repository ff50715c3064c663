#pragma once

#include <string>

#include "cluster/connection.h"

namespace zorvan::cluster {

// The name of the kubectl context in use: the connection's own when it names
// one (kubectl is not asked), else the current context of its configuration
// ("kubectl config current-context", found on PATH, environment inherited),
// without surrounding white space; the empty text when kubectl cannot be run
// or fails.
std::string KubectlCurrentContext(const Connection& connection);

}  // namespace zorvan::cluster

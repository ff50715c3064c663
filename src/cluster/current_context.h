#pragma once

#include <string>

namespace zorvan::cluster {

// The name of the current kubectl context ("kubectl config current-context",
// found on PATH, environment inherited), without surrounding white space; the
// empty text when kubectl cannot be run or fails.
std::string KubectlCurrentContext();

}  // namespace zorvan::cluster

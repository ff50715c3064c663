#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zorvan::demo {

// Starts a fresh demo cluster in the directory: its previous objects are
// dropped and it holds what a cluster prepared for the installer has:
// the system namespaces and cert-manager (its three definitions and its
// deployments in namespace cert-manager). Options: "--with-istio" adds the
// service mesh's definitions, "--openshift" the definition of OpenShift's
// security context constraints. A directory that is not empty and was not
// made by this tool is left alone. Returns the exit status.
int RunDemoInit(const std::filesystem::path& root, const std::vector<std::string>& options);

}  // namespace zorvan::demo

#include "cluster/detectors.h"

#include <string>
#include <string_view>
#include <vector>

#include "cluster/kubectl.h"
#include "cluster/resource_group.h"

namespace zorvan::cluster {
namespace {

Result<bool> AllDefinitionsInstalled(const std::vector<std::string>& names) {
  KubectlOutput crds = KubectlExecWithReturn("get", {"crd"});
  if (!crds.status.ok() && !IsCustomMetricsError(crds.status.error())) return crds.status.error();
  for (const std::string& name : names) {
    if (crds.output.find(name) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

bool IsCustomMetricsError(const Error& error) {
  return error.message().find(
             "custom.metrics.k8s.io/v1beta1: the server is currently unable to handle the request") !=
         std::string::npos;
}

Result<bool> OrlanInstalled() {
  return AllDefinitionsInstalled({"destinationrules.networking.istio.io", "gateways.networking.istio.io",
                                  "virtualservices.networking.istio.io"});
}

Result<bool> ZorvanOperatorsInstalled() {
  std::vector<std::string> names;
  for (std::string_view plural :
       {"zorvandatastores", "zorvandeployments", "zorvanenvironments", "zorvanorganizations", "zorvanroutes",
        "zorvantelemetries", "cassandradatareplications"}) {
    names.push_back(std::string(plural) + "." + std::string(kResourceGroup));
  }
  return AllDefinitionsInstalled(names);
}

Result<bool> CertManagerInstalled() {
  return AllDefinitionsInstalled(
      {"certificates.cert-manager.io", "clusterissuers.cert-manager.io", "issuers.cert-manager.io"});
}

Result<bool> IsOpenShift() {
  return AllDefinitionsInstalled({"securitycontextconstraints.security.openshift.io"});
}

}  // namespace zorvan::cluster

/*
 * Tells whether a component is installed by searching the text of `kubectl get crd` for its
 * definition names. Each detector hands a label and its names to AllDefinitionsInstalled, which
 * runs the query, turns a failed run into an error and otherwise answers true only if every name
 * is found. Nothing is kept between calls, so each call queries the cluster anew.
 */
#include "cluster/detectors.h"

#include <string>
#include <string_view>
#include <vector>

#include "cluster/kubectl.h"
#include "cluster/resource_group.h"

namespace zorvan::cluster {
namespace {

// `what` names the component in a failure: "checking for cert-manager
// (kubectl get crd): <kubectl's reason>".
Result<bool> AllDefinitionsInstalled(const Connection& connection, std::string_view what,
                                     const std::vector<std::string>& names) {
  KubectlOutput crds = KubectlExecWithReturn(connection, "get", {"crd"});
  // The status is matched rather than `reason`, because its message carries kubectl's whole error
  // stream and `reason` is a single line.
  if (!crds.status.ok() && !IsCustomMetricsError(crds.status.error())) {
    return Error("checking for " + std::string(what) + " (kubectl get crd): " + crds.reason);
  }
  for (const std::string& name : names) {
    // One missing name settles the answer. That is a plain false, not an error, so an empty list
    // also means "not installed".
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

Result<bool> OrlanInstalled(const Connection& connection) {
  return AllDefinitionsInstalled(connection, "Istio",
                                 {"destinationrules.networking.istio.io", "gateways.networking.istio.io",
                                  "virtualservices.networking.istio.io"});
}

Result<bool> ZorvanOperatorsInstalled(const Connection& connection) {
  std::vector<std::string> names;
  for (std::string_view plural :
       {"zorvandatastores", "zorvandeployments", "zorvanenvironments", "zorvanorganizations", "zorvanroutes",
        "zorvantelemetries", "cassandradatareplications"}) {
    // With the group zorvan.io, "zorvanroutes" becomes "zorvanroutes.zorvan.io", the form in which
    // kubectl lists a definition.
    names.push_back(std::string(plural) + "." + std::string(kResourceGroup));
  }
  return AllDefinitionsInstalled(connection, "the Zorvan operators", names);
}

Result<bool> CertManagerInstalled(const Connection& connection) {
  return AllDefinitionsInstalled(
      connection, "cert-manager",
      {"certificates.cert-manager.io", "clusterissuers.cert-manager.io", "issuers.cert-manager.io"});
}

Result<bool> IsOpenShift(const Connection& connection) {
  return AllDefinitionsInstalled(connection, "OpenShift",
                                 {"securitycontextconstraints.security.openshift.io"});
}

}  // namespace zorvan::cluster

#pragma once

#include <string>

#include "scenario.h"

namespace zorvan::e2e {

// What "kubectl get crd" lists for cert-manager, the operators, Istio and
// OpenShift.
extern const std::string kCertManagerCrds;
extern const std::string kOperatorCrds;
extern const std::string kIstioCrds;
extern const std::string kOpenShiftCrds;

// What every command writes first, and calls that many runs make.
extern const std::string kParsing;
extern const std::string kContext;
extern const std::string kGetCrd;

// A defaults file, an overrides file (organization my-org, environments dev
// and test, virtual host default) and one small template per file that the
// commands render, each showing the fields it depends on.
void WriteSmallBundle(Scenario& scenario);

}  // namespace zorvan::e2e

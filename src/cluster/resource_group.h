#pragma once

#include <string>
#include <string_view>

namespace zorvan::cluster {

// The API group of the Zorvan operators' custom resources.
inline constexpr std::string_view kResourceGroup = "zorvan.io";

// API version of the operators' resources, as written in owner references.
inline std::string OperatorApiVersion() {
  return std::string(kResourceGroup) + "/v1alpha1";
}

}  // namespace zorvan::cluster

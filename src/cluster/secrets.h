#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "cluster/connection.h"
#include "result/result.h"

namespace zorvan::cluster {

// The data entries of one secret, decoded, by key; none when the namespace
// holds no secret of that name. One bounded `kubectl get secret/NAME
// --namespace=NS --ignore-not-found -o json`. Every other failure (refused,
// unreachable, timed out, output that is not a secret) fails, and no
// message quotes what the secret holds.
Result<std::optional<std::map<std::string, std::string>>> KubectlGetSecret(const Connection& connection,
                                                                           std::string_view namespace_name,
                                                                           std::string_view name);

}  // namespace zorvan::cluster

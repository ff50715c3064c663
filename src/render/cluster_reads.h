#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// A secret's data entries, decoded, by key.
using SecretData = std::map<std::string, std::string>;

// What the template functions may ask of the cluster they render for. The
// operation that renders supplies it, so that every question goes through
// the operation's own cluster client.
class ClusterReads {
 public:
  virtual ~ClusterReads() = default;

  // Whether the service mesh's networking resources are known to the cluster.
  virtual Result<bool> OrlanInstalled() = 0;
  // The data of one secret; none when the cluster holds no such secret. Any
  // other failure to read it is a failure.
  virtual Result<std::optional<SecretData>> GetSecret(std::string_view namespaceName,
                                                      std::string_view name) = 0;
};

// The cluster that a set is rendered for, and how the certificate functions
// treat what it holds.
struct ClusterAccess {
  // None: nothing is asked (OrlanInstalled fails, certificates are made new).
  ClusterReads* cluster = nullptr;
  // Whether keepSelfSignedCert and keepSelfSignedCAAndCert may keep what a
  // secret of the cluster holds; when false they always make new ones.
  bool keepCertificates = false;
};

}  // namespace zorvan::render

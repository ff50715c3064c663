#pragma once

#include <string>

#include "cloud/http_transport.h"

namespace zorvan::cloud {

// Where the platform's APIs and token endpoint are, and how to reach them.
// Production values come from the build settings; tests point them at a
// local server.
struct ClientOptions {
  std::string ManagementHost;
  std::string ManagementStagingHost;
  std::string ManagementAutopushHost;
  std::string ResourceManagerHost;
  std::string ResourceManagerStagingHost;
  std::string Scope;
  std::string DefaultTokenURL;
  std::string DocumentationURL;
  TransportOptions Transport;
};

ClientOptions DefaultClientOptions();

}  // namespace zorvan::cloud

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

// The build settings, or what ReplaceDefaultClientOptions gave.
ClientOptions DefaultClientOptions();

// Points every later client at other hosts. Only the test build of the
// program calls it, before any command runs, to reach a local stand-in of
// the platform; the shipped program has no way to change them.
void ReplaceDefaultClientOptions(ClientOptions options);

}  // namespace zorvan::cloud

// zorvanctl as the end-to-end tests run it against a local stand-in of the
// platform: when ZORVAN_TEST_PLATFORM_HOST ("127.0.0.1:PORT") and
// ZORVAN_TEST_PLATFORM_CA_FILE are set, every API host and the token
// endpoint are the stand-in's and its test CA is the one trusted. Peer and
// host name verification stay on. ZORVAN_TEST_PLATFORM_LIMIT_MS shortens the
// deadline of the platform checks. Built only with the tests.
#include <chrono>
#include <cstdlib>
#include <string>

#include "cloud/client_options.h"
#include "cloud/http_transport.h"
#include "cmd/commands.h"

int main(int argc, char** argv) {
  const char* host = std::getenv("ZORVAN_TEST_PLATFORM_HOST");
  const char* caFile = std::getenv("ZORVAN_TEST_PLATFORM_CA_FILE");
  const char* scope = std::getenv("ZORVAN_TEST_PLATFORM_SCOPE");
  if (host != nullptr && caFile != nullptr) {
    zorvan::cloud::ClientOptions options = zorvan::cloud::DefaultClientOptions();
    options.ManagementHost = options.ManagementStagingHost = options.ManagementAutopushHost = host;
    options.ResourceManagerHost = options.ResourceManagerStagingHost = host;
    options.DefaultTokenURL = "https://" + std::string(host) + "/token";
    if (scope != nullptr) options.Scope = scope;
    options.Transport.caFile = caFile;
    zorvan::cloud::ReplaceDefaultClientOptions(std::move(options));
  }
  if (const char* limit = std::getenv("ZORVAN_TEST_PLATFORM_LIMIT_MS"); limit != nullptr)
    zorvan::cloud::LimitPlatformChecks(std::chrono::milliseconds(std::atol(limit)));
  return zorvan::cmd::Execute(argc, argv);
}

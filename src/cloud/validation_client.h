#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/authenticated_client.h"
#include "cloud/client_options.h"
#include "cloud/http_transport.h"
#include "result/result.h"

namespace zorvan::cloud {

// Messages addressed to the person running the installer start on a fresh
// line below two lines holding a single "|".
inline constexpr std::string_view kMessageMarker = "\n|\n|\n";

// What one check is about and for whom.
struct validationConfig {
  std::string ProjectID;
  std::string ContractProvider;  // selects the API hosts; never a host itself
  std::string Org;
  std::string Env;
  std::string ServiceAccountJSON;
  std::string ServiceAccountName;  // display name in messages, e.g. "Logger"
  std::vector<std::string> Permissions;
  bool Strict = false;
};

// Body of a permission test, in both directions.
struct perms {
  std::vector<std::string> Permissions;
};

// An organization as the management API describes it.
struct organization {
  std::string Name;
  std::vector<std::string> Environments;
  std::string State;
  std::string ProjectID;
};

struct IamTestResult {
  long status = 0;  // 0 when there is none to report
  Status result;
};

// One check against the platform, for one service account. The
// authenticated client is created on first need and serves every later
// request of this check; the client is not meant to outlive it.
struct validationClient {
  std::unique_ptr<AuthenticatedClient> httpClient;
  validationConfig config;
  ClientOptions options = DefaultClientOptions();

  std::string getZorvanURL() const;
  std::string getCRMURL() const;

  Status initHTTPClient();
  Status validateSAPermissions();
  IamTestResult testIamPermissions(std::string_view url, std::string_view clientEmail,
                                   std::string_view displayName);

  Result<organization> getOrg();
  Status validateOrg(const organization& org) const;
  Status validateEnvironment(const organization& org, std::string_view environment) const;
};

// Reads the key file whole into the client's ServiceAccountJSON; its content
// is not examined here.
Status loadServiceAccountFile(validationClient& client, std::string_view path);

// Decodes a 200 answer into the target; any other status becomes an error
// whose message is the body exactly as received.
Status parseHTTPResponse(const HttpResponse& response, perms& target, std::string_view operation);
Status parseHTTPResponse(const HttpResponse& response, organization& target, std::string_view operation);

}  // namespace zorvan::cloud

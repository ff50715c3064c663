#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::cloud {

// A service-account key file as the platform issues it.
struct credentialsFile {
  std::string Type;
  std::string ClientEmail;
  std::string PrivateKeyID;
  std::string PrivateKey;
  std::string TokenURL;
  std::string ProjectID;
  std::string ClientSecret;
  std::string ClientID;
  std::string RefreshToken;
};

// What the JWT-bearer sign-in needs: the account acts as itself (no subject).
struct TokenConfig {
  std::string Email;
  std::string PrivateKey;
  std::string PrivateKeyID;
  std::string TokenURL;
  std::string Scope;
};

struct ValidatedKey {
  credentialsFile credentials;
  TokenConfig tokenConfig;
};

// Decodes the key text; the failure is the JSON reader's reason.
Result<credentialsFile> parseServiceAccount(std::string_view json);

// The token configuration of a key: fails with the JSON reader's reason, or
// with a reason naming the credential type found and the one expected. The
// private key is not looked at until a token is requested.
Result<TokenConfig> buildTokenConfig(std::string_view json, std::string_view scope,
                                     std::string_view defaultTokenURL);

// The offline key check, with the platform's scope and token endpoint.
Result<ValidatedKey> validateSAKey(std::string_view json);
Result<ValidatedKey> validateSAKey(std::string_view json, std::string_view scope,
                                   std::string_view defaultTokenURL);

}  // namespace zorvan::cloud

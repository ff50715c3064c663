#pragma once

#include <string>
#include <string_view>

#include "cloud/http_transport.h"
#include "cloud/service_account_key.h"
#include "cloud/token_source.h"
#include "result/result.h"

namespace zorvan::cloud {

// An HTTPS client whose every request carries the service account's access
// token. Failure reasons read `Post "https://host/path": reason`.
class AuthenticatedClient {
 public:
  AuthenticatedClient(TokenConfig config, TransportOptions transport);

  Result<HttpResponse> Get(std::string_view url);
  Result<HttpResponse> Post(std::string_view url, std::string_view contentType, std::string body);

  // Removes the secrets this client has handled from a text it passes on.
  std::string Redact(std::string_view text) const { return tokens_.Redact(text); }

 private:
  Result<HttpResponse> Send(HttpRequest request);

  TokenSource tokens_;
  TransportOptions transport_;
};

}  // namespace zorvan::cloud

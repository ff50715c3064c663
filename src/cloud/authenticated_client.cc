/*
 * Sends HTTP requests with a bearer token attached. Get and Post build a request and pass it to
 * Send, which obtains the token, adds the header and performs the call. Send does not judge the
 * status of a response, so callers must check it themselves.
 */
#include "cloud/authenticated_client.h"

#include "log/logger.h"

namespace zorvan::cloud {

// tokens_ is declared before transport_ and so is initialized first, while transport is still
// intact; swapping the members would hand it a moved-from object.
AuthenticatedClient::AuthenticatedClient(TokenConfig config, TransportOptions transport)
    : tokens_(std::move(config), transport), transport_(std::move(transport)) {}

Result<HttpResponse> AuthenticatedClient::Get(std::string_view url) {
  HttpRequest request;
  request.method = "GET";
  request.url = std::string(url);
  return Send(std::move(request));
}

Result<HttpResponse> AuthenticatedClient::Post(std::string_view url, std::string_view contentType,
                                               std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::string(url);
  request.headers.push_back("Content-Type: " + std::string(contentType));
  request.body = std::move(body);
  return Send(std::move(request));
}

Result<HttpResponse> AuthenticatedClient::Send(HttpRequest request) {
  Result<std::string> token = tokens_.AccessToken();
  if (!token) return Error(RequestFailure(request.method, request.url, token.error().message()));
  request.headers.push_back("Authorization: Bearer " + *token);

  Result<HttpResponse> response = SendRequest(request, transport_);
  if (!response) {
    log::Debug(request.method, " ", request.url, " failed");
    // Redact runs before the message leaves this class, since the failed request carried the
    // token.
    return Error(RequestFailure(request.method, request.url, Redact(response.error().message())));
  }
  log::Debug(request.method, " ", request.url, " answered ", response->status);
  return response;
}

}  // namespace zorvan::cloud

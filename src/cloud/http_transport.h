#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::cloud {

struct TransportOptions {
  // PEM file of the certificate authorities to trust instead of the system's.
  // Peer and host name verification are always on.
  std::string caFile;
  long connectTimeoutSeconds = 30;
  long requestTimeoutSeconds = 120;
};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  // Bytes of the response body kept; the rest is read and dropped.
  size_t maxBodyBytes = std::numeric_limits<size_t>::max();
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the status and headers arrived but the body could not be read.
  std::optional<std::string> bodyError;
};

// Sends one HTTPS request (redirects followed, at most 10). The error is the
// bare reason ("stopped after 10 redirects", a connection or TLS failure);
// RequestFailure puts the method and URL in front.
Result<HttpResponse> SendRequest(const HttpRequest& request, const TransportOptions& options);

// `Post "https://host/path": reason`.
std::string RequestFailure(std::string_view method, std::string_view url, std::string_view reason);

// "400 Bad Request".
std::string StatusLine(long status);

}  // namespace zorvan::cloud

#pragma once

#include <chrono>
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

// The platform's answers are small; a larger body, counted after
// decompression, fails the request with "response too large".
inline constexpr size_t kMaxResponseBytes = size_t{1} << 20;

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
  size_t maxBodyBytes = kMaxResponseBytes;
  // The token request carries a signed assertion: it follows no redirect.
  bool followRedirects = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the status and headers arrived but the body could not be read.
  std::optional<std::string> bodyError;
};

// Sends one HTTPS request (redirects followed, at most 10, unless the request
// says otherwise). The error is the bare reason ("stopped after 10
// redirects", "response too large", a connection or TLS failure);
// RequestFailure puts the method and URL in front.
Result<HttpResponse> SendRequest(const HttpRequest& request, const TransportOptions& options);

// Bounds the time that all later requests of the process take together, from
// the first one on: one command's platform checks share one deadline. A
// request that would go past it fails with "platform checks did not finish
// within 120s". Without a call, each request has only its own time-outs.
void LimitPlatformChecks(std::chrono::milliseconds total);
bool PlatformChecksLimited();

// `Post "https://host/path": reason`, without the user name and password
// that the URL may carry.
std::string RequestFailure(std::string_view method, std::string_view url, std::string_view reason);

// The URL with any user name and password in it replaced by "redacted".
std::string RedactedURL(std::string_view url);

// "400 Bad Request".
std::string StatusLine(long status);

}  // namespace zorvan::cloud

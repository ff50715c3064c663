/*
 * Obtains OAuth access tokens by sending a signed JWT assertion to the token endpoint. AccessToken
 * hands out the stored token while it is fresh and otherwise calls Fetch, which signs, posts,
 * decodes and stores the new token with its expiry. Assertions and tokens are put into redaction_
 * as soon as Fetch has them, because error texts may quote a server's answer.
 */
#include "cloud/token_source.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "cloud/json_record.h"
#include "cloud/jwt_assertion.h"
#include "log/logger.h"

namespace zorvan::cloud {
namespace {

constexpr std::string_view kGrantType = "urn:ietf:params:oauth:grant-type:jwt-bearer";
// A token this close to its expiry is replaced rather than sent.
constexpr std::chrono::seconds kExpiryMargin{10};
// Allowance for a workstation clock that runs ahead of the token endpoint's.
constexpr int64_t kClockSkewSeconds = 10;
// Longer lifetimes are read as this one, so that the expiry stays on the clock.
constexpr int64_t kMaxLifetimeSeconds = INT32_MAX;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Encodes a value for a form body: a space becomes '+', and a colon in the grant type, byte 0x3A,
// becomes "%3A".
void AppendFormValue(std::string& out, std::string_view value) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : value) {
    // As a signed char, a byte of 0x80 or more would be negative and index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

Error CannotFetch(std::string_view reason) {
  return Error("oauth2: cannot fetch token: " + std::string(reason));
}

}  // namespace

TokenSource::TokenSource(TokenConfig config, TransportOptions transport)
    : config_(std::move(config)), transport_(std::move(transport)) {}

Result<std::string> TokenSource::AccessToken() {
  // A token without an expiry stays in use; one with a lifetime of 3600 seconds is handed out
  // until 3590 seconds after its request.
  const bool valid =
      !token_.empty() && (!expiry_ || std::chrono::steady_clock::now() + kExpiryMargin < *expiry_);
  if (valid) return token_;
  return Fetch();
}

Result<std::string> TokenSource::Fetch() {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  Result<std::string> assertion = MakeJWTAssertion(config_, now - kClockSkewSeconds);
  if (!assertion) return assertion.error();
  redaction_.Add(*assertion);
  // The signature alone is what makes the assertion usable.
  redaction_.Add(std::string_view(*assertion).substr(assertion->rfind('.') + 1));

  HttpRequest request;
  request.method = "POST";
  request.url = config_.TokenURL;
  request.headers.emplace_back("Content-Type: application/x-www-form-urlencoded");
  request.body = "grant_type=";
  AppendFormValue(request.body, kGrantType);
  request.body += "&assertion=";
  AppendFormValue(request.body, *assertion);
  // Keeps the assertion from being passed on to another address; a 3xx answer then fails the
  // status check below.
  request.followRedirects = false;

  log::Debug("requesting an access token for ", config_.Email, " from ", RedactedURL(config_.TokenURL));
  // Taken before the request, so that the time spent waiting counts against the lifetime and the
  // expiry errs on the early side.
  const auto requestedAt = std::chrono::steady_clock::now();
  Result<HttpResponse> response = SendRequest(request, transport_);
  if (!response) return CannotFetch(Redact(RequestFailure("POST", request.url, response.error().message())));
  if (response->bodyError) return CannotFetch(Redact(*response->bodyError));
  if (response->status < 200 || response->status > 299) {
    return CannotFetch(StatusLine(response->status) + "\nResponse: " + Redact(response->body));
  }

  std::string accessToken, tokenType, idToken;
  int64_t expiresIn = 0;
  const JSONField fields[] = {
      {.key = "access_token", .text = &accessToken},
      {.key = "token_type", .text = &tokenType},
      {.key = "id_token", .text = &idToken},
      {.key = "expires_in", .integer = &expiresIn},
  };
  if (Status decoded = DecodeJSONRecord(response->body, "oauth2.tokenResponse", fields); !decoded) {
    return CannotFetch(decoded.error().message());
  }
  // Up to here token_ and expiry_ are untouched, so a failed fetch leaves the earlier state and
  // the next AccessToken tries again.
  if (accessToken.empty()) return Error("oauth2: server response missing access_token");
  redaction_.Add(accessToken);
  token_ = std::move(accessToken);
  // Drops the previous token's expiry, which would otherwise stay when the answer gives no
  // positive expires_in.
  expiry_.reset();
  if (expiresIn > 0) expiry_ = requestedAt + std::chrono::seconds(std::min(expiresIn, kMaxLifetimeSeconds));
  return token_;
}

}  // namespace zorvan::cloud

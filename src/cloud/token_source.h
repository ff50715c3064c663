#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cloud/http_transport.h"
#include "cloud/secret_redaction.h"
#include "cloud/service_account_key.h"
#include "result/result.h"

namespace zorvan::cloud {

// Access tokens of one service account, obtained with the OAuth 2.0
// JWT-bearer grant and reused until shortly before they expire.
class TokenSource {
 public:
  TokenSource(TokenConfig config, TransportOptions transport);

  // The failure reasons read "oauth2: cannot fetch token: ..." and hold the
  // token endpoint's answer with every secret of this source removed.
  Result<std::string> AccessToken();

  // Removes the assertions and tokens this source has handled from a text.
  std::string Redact(std::string_view text) const { return redaction_.Apply(text); }

 private:
  Result<std::string> Fetch();

  TokenConfig config_;
  TransportOptions transport_;
  SecretRedaction redaction_;
  std::string token_;
  std::optional<std::chrono::steady_clock::time_point> expiry_;
};

}  // namespace zorvan::cloud

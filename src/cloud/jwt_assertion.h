#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/service_account_key.h"
#include "result/result.h"

namespace zorvan::cloud {

// The signed sign-in assertion of the OAuth 2.0 JWT-bearer grant (RFC 7523):
// RS256 over {"alg","typ","kid"} and {"iss","scope","aud","exp","iat"},
// issued at issuedAt and valid for one hour. Fails when the private key is
// not a PEM (or DER) RSA key; the reason never holds key material.
Result<std::string> MakeJWTAssertion(const TokenConfig& config, int64_t issuedAt);

// Whether the text is a private RSA key that MakeJWTAssertion can sign with;
// fails with "private key is not an RSA key".
Status CheckPrivateKey(std::string_view text);

}  // namespace zorvan::cloud

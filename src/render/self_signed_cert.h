#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// A private key and its certificate, both PEM.
struct SSLInfo {
  std::string Key;
  std::string Cert;
};

// A certificate authority (key and certificate, PEM) and a certificate it
// signed, which shares the authority's key.
struct CAAndCertInfo {
  std::string Key;
  std::string Cert;
  render::SSLInfo SSLInfo;
};

// A new RSA key with a self-signed server certificate, valid for 3,650 days.
Result<SSLInfo> NewSelfSignedCert();

// A new certificate authority and a certificate for common_name signed by it.
Result<CAAndCertInfo> NewSelfSignedCAAndCert(std::string_view common_name);

}  // namespace zorvan::render

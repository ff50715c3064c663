#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

// Key material made for the tests: never real keys.
namespace zorvan::test_support {

struct PKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyDeleter>;
using Certificate = std::unique_ptr<X509, X509Deleter>;

// A fresh RSA 2048 key pair.
PKey GenerateRSAKey();
// A fresh P-256 key pair.
PKey GenerateECKey();
std::string PrivateKeyPEM(EVP_PKEY* key);

struct TLSIdentity {
  PKey caKey;
  Certificate caCert;
  std::string caPEM;
  PKey serverKey;
  Certificate serverCert;  // for 127.0.0.1 and localhost, signed by caCert
};
TLSIdentity MakeTLSIdentity();

struct KeyFields {
  std::string type = "service_account";
  std::string clientEmail = "installer@test-project.iam.example";
  std::string privateKeyID = "kid-0123456789";
  std::string privateKey = {};
  std::string tokenURI = {};
};

// A service-account key file text with the given fields.
std::string ServiceAccountKeyJSON(const KeyFields& fields);

}  // namespace zorvan::test_support

namespace zorvan::test_support {

// One account key and one TLS identity for the whole test program: RSA
// generation is slow enough to matter when repeated per test.
struct SharedMaterial {
  PKey accountKey;
  std::string accountKeyPEM;
  TLSIdentity tls;
};
const SharedMaterial& Material();

}  // namespace zorvan::test_support

/*
 * Makes throwaway keys and certificates with OpenSSL, and the text of service-account key files,
 * for tests that sign in and speak TLS. MakeTLSIdentity creates a CA first and then a server
 * certificate signed by it. Material() adds an RSA account key and keeps the whole set until the
 * program ends. Failures caught by Check surface as std::runtime_error, and owning pointers
 * release the keys and certificates made so far.
 */
#include "support/cloud/credentials.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zorvan::test_support {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// Builds the extension from OpenSSL's configuration syntax, with both certificates in the context
// because some values are computed from them. "hash", for one, is taken from the public key of
// cert, which must be set by then.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr, "certificate extension");
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// Makes a certificate for key. Without an issuer it is self-signed: signer is then the certificate
// itself and key does the signing. issuer and issuerKey therefore have to be given together or
// both left null.
Certificate MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                            long serial, bool isCA) {
  Certificate cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago until a day from now, so a small clock difference does no harm.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (isCA) {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  // X509_sign returns the signature's length, hence the test for more than zero.
  Check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0,
        "certificate signing");
  return cert;
}

std::string ReadBIO(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so the bytes are copied before the caller frees it.
  return std::string(data, static_cast<size_t>(length));
}

}  // namespace

PKey GenerateECKey() {
  PKey key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "EC key generation");
  return key;
}

PKey GenerateRSAKey() {
  PKey key(EVP_RSA_gen(2048));
  Check(key != nullptr, "RSA key generation");
  return key;
}

std::string PrivateKeyPEM(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  Check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "PEM writing");
  return ReadBIO(bio.get());
}

TLSIdentity MakeTLSIdentity() {
  TLSIdentity identity;
  identity.caKey = GenerateECKey();
  identity.caCert = MakeCertificate(identity.caKey.get(), "zorvan test CA", nullptr, nullptr, 1, true);
  identity.serverKey = GenerateECKey();
  // Issued under the CA's name and key with a serial number of its own, 2 after the CA's 1.
  identity.serverCert = MakeCertificate(identity.serverKey.get(), "127.0.0.1", identity.caCert.get(),
                                        identity.caKey.get(), 2, false);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  Check(PEM_write_bio_X509(bio.get(), identity.caCert.get()) == 1, "CA PEM writing");
  identity.caPEM = ReadBIO(bio.get());
  return identity;
}

std::string ServiceAccountKeyJSON(const KeyFields& fields) {
  nlohmann::ordered_json key = {
      {"type", fields.type},
      {"project_id", "test-project"},
      {"private_key_id", fields.privateKeyID},
      {"private_key", fields.privateKey},
      {"client_email", fields.clientEmail},
      {"client_id", "1234567890"},
  };
  // An empty tokenURI leaves the field out altogether instead of writing an empty string.
  if (!fields.tokenURI.empty()) key["token_uri"] = fields.tokenURI;
  return key.dump(2);
}

}  // namespace zorvan::test_support

namespace zorvan::test_support {

const SharedMaterial& Material() {
  // A function-local static is built on the first call, once even when threads race for it. If
  // making it throws, the next call tries again.
  static const SharedMaterial material = [] {
    SharedMaterial made;
    made.accountKey = GenerateRSAKey();
    made.accountKeyPEM = PrivateKeyPEM(made.accountKey.get());
    made.tls = MakeTLSIdentity();
    return made;
  }();
  return material;
}

}  // namespace zorvan::test_support

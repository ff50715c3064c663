#include "render/self_signed_cert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace zorvan::render {
namespace {

using ::testing::ElementsAre;

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

X509Ptr ParseCert(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return cert;
}

PKeyPtr ParseKey(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  PKeyPtr key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}

std::vector<int> ExtensionOrder(X509* cert) {
  std::vector<int> nids;
  nids.reserve(X509_get_ext_count(cert));
  for (int i = 0; i < X509_get_ext_count(cert); ++i) {
    nids.push_back(OBJ_obj2nid(X509_EXTENSION_get_object(X509_get_ext(cert, i))));
  }
  return nids;
}

bool IsCritical(X509* cert, int nid) {
  return X509_EXTENSION_get_critical(X509_get_ext(cert, X509_get_ext_by_NID(cert, nid, -1))) == 1;
}

std::vector<int> ExtendedKeyUsages(X509* cert) {
  std::vector<int> nids;
  auto* usages =
      static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
  nids.reserve(sk_ASN1_OBJECT_num(usages));
  for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i)
    nids.push_back(OBJ_obj2nid(sk_ASN1_OBJECT_value(usages, i)));
  EXTENDED_KEY_USAGE_free(usages);
  return nids;
}

struct Constraints {
  bool present, ca, path_length;
};
Constraints BasicConstraints(X509* cert) {
  auto* bc = static_cast<BASIC_CONSTRAINTS*>(X509_get_ext_d2i(cert, NID_basic_constraints, nullptr, nullptr));
  if (bc == nullptr) return {false, false, false};
  Constraints result{true, bc->ca != 0, bc->pathlen != nullptr};
  BASIC_CONSTRAINTS_free(bc);
  return result;
}

std::string NameText(const X509_NAME* name) {
  char text[256];
  X509_NAME_oneline(name, text, sizeof text);
  return text;
}

std::string SerialHex(X509* cert) {
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  char* hex = BN_bn2hex(serial);
  std::string text = hex;
  OPENSSL_free(hex);
  BN_free(serial);
  return text;
}

int SerialBits(X509* cert) {
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  const int bits = BN_num_bits(serial);
  BN_free(serial);
  return bits;
}

// Checks what every certificate made here shares.
void ExpectCommonShape(X509* cert) {
  EXPECT_EQ(X509_get_version(cert), X509_VERSION_3);
  EXPECT_EQ(X509_get_signature_nid(cert), NID_sha256WithRSAEncryption);
  EXPECT_LE(SerialBits(cert), 128);
  int days = 0, seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(cert), X509_get0_notAfter(cert)), 1);
  EXPECT_EQ(int64_t{days} * 86400 + seconds, 315360000);
  EXPECT_EQ(ASN1_STRING_length(X509_get0_notBefore(cert)), 13);  // YYMMDDHHMMSSZ: UTC to the second
  EXPECT_EQ(X509_get_ext_by_NID(cert, NID_authority_key_identifier, -1), -1);
  EXPECT_EQ(X509_get_ext_by_NID(cert, NID_subject_alt_name, -1), -1);
  EVP_PKEY* key = X509_get0_pubkey(cert);
  EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
  EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
  BIGNUM* exponent = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key, "e", &exponent), 1);
  EXPECT_EQ(BN_get_word(exponent), 65537u);
  BN_free(exponent);
}

void ExpectPkcs1Key(const std::string& pem, X509* cert) {
  EXPECT_TRUE(pem.starts_with("-----BEGIN RSA PRIVATE KEY-----\n")) << pem.substr(0, 40);
  EXPECT_TRUE(pem.ends_with("-----END RSA PRIVATE KEY-----\n"));
  PKeyPtr key = ParseKey(pem);
  ASSERT_TRUE(key);
  EXPECT_EQ(X509_check_private_key(cert, key.get()), 1);
}

TEST(SelfSignedCertTest, ServerCertificate) {
  Result<SSLInfo> info = NewSelfSignedCert();
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_TRUE(info->Cert.starts_with("-----BEGIN CERTIFICATE-----\n"));
  X509Ptr cert = ParseCert(info->Cert);
  ASSERT_TRUE(cert);
  ExpectCommonShape(cert.get());
  ExpectPkcs1Key(info->Key, cert.get());
  EXPECT_EQ(NameText(X509_get_subject_name(cert.get())), "/CN=zorvanmivra");
  EXPECT_EQ(NameText(X509_get_issuer_name(cert.get())), "/CN=zorvanmivra");
  EXPECT_THAT(ExtensionOrder(cert.get()),
              ElementsAre(NID_key_usage, NID_ext_key_usage, NID_basic_constraints));
  EXPECT_EQ(X509_get_key_usage(cert.get()),
            static_cast<uint32_t>(KU_DIGITAL_SIGNATURE | KU_KEY_ENCIPHERMENT));
  EXPECT_THAT(ExtendedKeyUsages(cert.get()), ElementsAre(NID_server_auth));
  const Constraints constraints = BasicConstraints(cert.get());
  EXPECT_TRUE(constraints.present);
  EXPECT_FALSE(constraints.ca);
  EXPECT_TRUE(IsCritical(cert.get(), NID_key_usage));
  EXPECT_FALSE(IsCritical(cert.get(), NID_ext_key_usage));
  EXPECT_TRUE(IsCritical(cert.get(), NID_basic_constraints));
  EXPECT_EQ(X509_verify(cert.get(), X509_get0_pubkey(cert.get())), 1);
}

TEST(SelfSignedCertTest, EveryCallMakesNewMaterial) {
  Result<SSLInfo> first = NewSelfSignedCert();
  Result<SSLInfo> second = NewSelfSignedCert();
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->Key, second->Key);
  EXPECT_NE(first->Cert, second->Cert);
  EXPECT_NE(SerialHex(ParseCert(first->Cert).get()), SerialHex(ParseCert(second->Cert).get()));
}

TEST(SelfSignedCertTest, AuthorityAndSignedCertificate) {
  Result<CAAndCertInfo> info = NewSelfSignedCAAndCert("svc.example");
  ASSERT_TRUE(info.ok()) << info.error().message();
  EXPECT_EQ(info->Key, info->SSLInfo.Key);
  X509Ptr ca = ParseCert(info->Cert);
  X509Ptr cert = ParseCert(info->SSLInfo.Cert);
  ASSERT_TRUE(ca && cert);
  ExpectCommonShape(ca.get());
  ExpectCommonShape(cert.get());
  ExpectPkcs1Key(info->Key, ca.get());
  ExpectPkcs1Key(info->SSLInfo.Key, cert.get());

  EXPECT_EQ(NameText(X509_get_subject_name(ca.get())), "/CN=zorvanmivra");
  EXPECT_EQ(NameText(X509_get_issuer_name(ca.get())), "/CN=zorvanmivra");
  EXPECT_THAT(ExtensionOrder(ca.get()), ElementsAre(NID_key_usage, NID_ext_key_usage, NID_basic_constraints,
                                                    NID_subject_key_identifier));
  EXPECT_EQ(X509_get_key_usage(ca.get()), static_cast<uint32_t>(KU_KEY_CERT_SIGN));
  EXPECT_THAT(ExtendedKeyUsages(ca.get()), ElementsAre(NID_client_auth, NID_server_auth));
  const Constraints ca_constraints = BasicConstraints(ca.get());
  EXPECT_TRUE(ca_constraints.ca);
  EXPECT_FALSE(ca_constraints.path_length);
  EXPECT_TRUE(IsCritical(ca.get(), NID_basic_constraints));
  EXPECT_FALSE(IsCritical(ca.get(), NID_subject_key_identifier));
  const ASN1_BIT_STRING* public_key = X509_get0_pubkey_bitstr(ca.get());
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(ASN1_STRING_get0_data(public_key), static_cast<size_t>(ASN1_STRING_length(public_key)), digest);
  const ASN1_OCTET_STRING* identifier = X509_get0_subject_key_id(ca.get());
  ASSERT_NE(identifier, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(identifier)),
                        static_cast<size_t>(ASN1_STRING_length(identifier))),
            std::string(reinterpret_cast<const char*>(digest), sizeof digest));

  EXPECT_EQ(NameText(X509_get_subject_name(cert.get())), "/CN=svc.example");
  EXPECT_EQ(NameText(X509_get_issuer_name(cert.get())), "/CN=zorvanmivra");
  EXPECT_THAT(ExtensionOrder(cert.get()),
              ElementsAre(NID_key_usage, NID_ext_key_usage, NID_basic_constraints));
  EXPECT_EQ(X509_get_key_usage(cert.get()), static_cast<uint32_t>(KU_KEY_CERT_SIGN));
  EXPECT_THAT(ExtendedKeyUsages(cert.get()), ElementsAre(NID_client_auth, NID_server_auth));
  EXPECT_FALSE(BasicConstraints(cert.get()).ca);

  EXPECT_EQ(SerialHex(ca.get()), SerialHex(cert.get()));
  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(ca.get()), X509_get0_pubkey(cert.get())), 1);
  EXPECT_EQ(ASN1_TIME_compare(X509_get0_notBefore(ca.get()), X509_get0_notBefore(cert.get())), 0);
  EXPECT_EQ(X509_check_issued(ca.get(), cert.get()), X509_V_OK);
  EXPECT_EQ(X509_verify(cert.get(), X509_get0_pubkey(ca.get())), 1);
}

TEST(SelfSignedCertTest, SignedCertificateSubjectEdgeCases) {
  Result<CAAndCertInfo> empty = NewSelfSignedCAAndCert("");
  ASSERT_TRUE(empty.ok());
  X509Ptr unnamed = ParseCert(empty->SSLInfo.Cert);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(unnamed.get())), 0);

  Result<CAAndCertInfo> same = NewSelfSignedCAAndCert("zorvanmivra");
  ASSERT_TRUE(same.ok());
  X509Ptr cert = ParseCert(same->SSLInfo.Cert);
  ASSERT_TRUE(cert);
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(cert.get()), X509_get_issuer_name(cert.get())), 0);
  EXPECT_FALSE(BasicConstraints(cert.get()).ca);
}

TEST(SelfSignedCertTest, CommonNameStringTypes) {
  struct Case {
    std::string common_name;
    int want_type;  // 0: the call fails
  } cases[] = {
      {"svc.example-1:'(x)'", V_ASN1_PRINTABLESTRING},
      {"*.svc", V_ASN1_UTF8STRING},
      {"a&b", V_ASN1_UTF8STRING},
      {"caf\xc3\xa9", V_ASN1_UTF8STRING},
      {"caf\xe9", 0},
  };
  for (const auto& c : cases) {
    Result<CAAndCertInfo> info = NewSelfSignedCAAndCert(c.common_name);
    if (c.want_type == 0) {
      ASSERT_FALSE(info.ok()) << c.common_name;
      EXPECT_EQ(info.error().message(), "failed to create cert: asn1: string not valid UTF-8");
      continue;
    }
    ASSERT_TRUE(info.ok()) << c.common_name << ": " << info.error().message();
    X509Ptr cert = ParseCert(info->SSLInfo.Cert);
    ASSERT_TRUE(cert) << c.common_name;
    const X509_NAME* subject = X509_get_subject_name(cert.get());
    ASSERT_EQ(X509_NAME_entry_count(subject), 1) << c.common_name;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, 0));
    EXPECT_EQ(ASN1_STRING_type(value), c.want_type) << c.common_name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                          static_cast<size_t>(ASN1_STRING_length(value))),
              c.common_name);
  }
}

}  // namespace
}  // namespace zorvan::render

/*
 * Checks which secrets are kept and the exact reason given for each refusal. The fixture generates
 * two server secrets and two authority secrets once, and the cases recombine or alter them so that
 * a chosen check is the first to fail. Time is passed in as an argument, taken from the
 * certificates' own validity, so the limits are tested to the second without waiting. Each test is
 * a table run through one loop that compares the reason and, for kept material, its text.
 */
#include "render/kept_certificate.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <string>

namespace zorvan::render {
namespace {

// Each OpenSSL type has its own free function, so each needs its own deleter for unique_ptr.
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Gives null for text that does not parse; the callers here pass only generated certificates.
X509Ptr ParseCert(const std::string& pem) {
  const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// ASN1_TIME_to_tm fills in UTC, so timegm converts it back; mktime would shift the result by the
// local time zone.
time_t Seconds(const ASN1_TIME* time) {
  struct tm parts = {};
  EXPECT_EQ(ASN1_TIME_to_tm(time, &parts), 1);
  return timegm(&parts);
}

// The certificate again, with an alternative name, signed anew by the key.
std::string WithAlternativeName(const SSLInfo& info) {
  X509Ptr cert = ParseCert(info.Cert);
  const std::unique_ptr<BIO, BioFree> key_bio(
      BIO_new_mem_buf(info.Key.data(), static_cast<int>(info.Key.size())));
  const std::unique_ptr<EVP_PKEY, PKeyFree> key(
      PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  X509_EXTENSION* name = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "DNS:zorvanmivra");
  EXPECT_EQ(X509_add_ext(cert.get(), name, -1), 1);
  // X509_add_ext put a copy into the certificate, so this one is still ours to free.
  X509_EXTENSION_free(name);
  // The extension changes the signed bytes. Signing again keeps the signature valid, which leaves
  // the added name as the only thing wrong. X509_sign returns the signature's size, so success is
  // above 0.
  EXPECT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
  const std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(out.get(), cert.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  // `data` points into the BIO's memory; the string copies it before `out` is freed.
  return std::string(data, static_cast<size_t>(size));
}

// What a secret of each kind needs, made once for all the cases.
class KeptCertificateTest : public ::testing::Test {
 protected:
  // Two of each kind let a case pair a certificate with a key that is well formed but not its own.
  // The authorities share a common name, so only their keys tell them apart.
  static void SetUpTestSuite() {
    server_ = new SSLInfo(*NewSelfSignedCert());
    other_server_ = new SSLInfo(*NewSelfSignedCert());
    authority_ = new CAAndCertInfo(*NewSelfSignedCAAndCert("zorvan-cassandra"));
    other_authority_ = new CAAndCertInfo(*NewSelfSignedCAAndCert("zorvan-cassandra"));
    const X509Ptr cert = ParseCert(server_->Cert);
    // Read from the certificate rather than the clock, which may have moved on a second since it
    // was made.
    start_ = Seconds(X509_get0_notBefore(cert.get()));
    end_ = Seconds(X509_get0_notAfter(cert.get()));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete other_server_;
    delete authority_;
    delete other_authority_;
  }

  // Takes any key and certificate pair, so the one inside a CAAndCertInfo can also pose as a
  // server secret.
  static SecretData ServerSecret(const SSLInfo& info) {
    return {{"tls.key", info.Key}, {"tls.crt", info.Cert}};
  }
  // The outer Cert is the authority and goes to ca.crt; the inner one goes to tls.crt. One tls.key
  // serves both.
  static SecretData AuthoritySecret(const CAAndCertInfo& info) {
    return {{"tls.key", info.Key}, {"ca.crt", info.Cert}, {"tls.crt", info.SSLInfo.Cert}};
  }

  static SSLInfo* server_;
  static SSLInfo* other_server_;
  static CAAndCertInfo* authority_;
  static CAAndCertInfo* other_authority_;
  static time_t start_;
  static time_t end_;
};

SSLInfo* KeptCertificateTest::server_ = nullptr;
SSLInfo* KeptCertificateTest::other_server_ = nullptr;
CAAndCertInfo* KeptCertificateTest::authority_ = nullptr;
CAAndCertInfo* KeptCertificateTest::other_authority_ = nullptr;
time_t KeptCertificateTest::start_ = 0;
time_t KeptCertificateTest::end_ = 0;

TEST_F(KeptCertificateTest, KeepsAServerCertificateOnlyWhileItIsTheOneAskedForAndValidLongEnough) {
  // The last second at which the certificate is kept. If end_ were 10,000,000, this would be
  // 7,407,999: adding 2,592,000 gives 9,999,999, just before the end. One second later the sum
  // equals end_ and the certificate is refused.
  const time_t last_kept = end_ - kKeptValiditySeconds - 1;
  struct Case {
    const char* name;
    SecretData secret;
    time_t now;
    std::string reason;  // empty: kept
  };
  // The reasons depend on the order of checks in Mismatch. The authority's certificate has the
  // expected subject and issuer, so it gets as far as the authority check. An expired certificate
  // has no reason of its own, because the 30-day check covers it.
  const Case cases[] = {
      {"new", ServerSecret(*server_), start_, ""},
      {"more than 30 days left", ServerSecret(*server_), last_kept, ""},
      {"30 days left", ServerSecret(*server_), last_kept + 1, "its tls.crt expires within 30 days"},
      {"expired", ServerSecret(*server_), end_ + 1, "its tls.crt expires within 30 days"},
      {"not valid yet", ServerSecret(*server_), start_ - 1, "its tls.crt is not valid yet"},
      {"another key",
       {{"tls.key", other_server_->Key}, {"tls.crt", server_->Cert}},
       start_,
       "its tls.crt is not of the secret's key"},
      {"another subject", ServerSecret(authority_->SSLInfo), start_, "its tls.crt is for other names"},
      {"alternative names",
       {{"tls.key", server_->Key}, {"tls.crt", WithAlternativeName(*server_)}},
       start_,
       "its tls.crt is for other names"},
      {"an authority",
       {{"tls.key", authority_->Key}, {"tls.crt", authority_->Cert}},
       start_,
       "its tls.crt is an authority"},
      {"two certificates",
       {{"tls.key", server_->Key}, {"tls.crt", server_->Cert + server_->Cert}},
       start_,
       "its tls.crt is not one certificate"},
      {"no certificate",
       {{"tls.key", server_->Key}, {"tls.crt", "-----BEGIN CERTIFICATE-----\nAAAA\n"}},
       start_,
       "its tls.crt is not one certificate"},
      {"no key",
       {{"tls.key", "not a key"}, {"tls.crt", server_->Cert}},
       start_,
       "its tls.key is not a private key"},
      {"missing entry", {{"tls.crt", server_->Cert}}, start_, "it lacks tls.key or tls.crt"},
      {"empty", {}, start_, "it lacks tls.key or tls.crt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<KeptMaterial<SSLInfo>> kept = KeptSelfSignedCert(c.secret, c.now);
    // A refused secret is still a successful result, so this holds for every row.
    ASSERT_TRUE(kept) << kept.error().message();
    // Nothing read is left for a later call to take for its own failure.
    EXPECT_EQ(ERR_peek_error(), 0u);
    EXPECT_EQ(kept->reason, c.reason);
    // Material is present exactly when the reason is empty.
    ASSERT_EQ(kept->info.has_value(), c.reason.empty());
    if (kept->info) {
      // Text for text, so that applying it again changes nothing.
      EXPECT_EQ(kept->info->Key, c.secret.at("tls.key"));
      EXPECT_EQ(kept->info->Cert, c.secret.at("tls.crt"));
    }
  }
}

TEST_F(KeptCertificateTest, KeepsAnAuthorityAndItsCertificateOnlyTogetherForTheSameName) {
  // Made in a second of its own, maybe.
  const X509Ptr cert = ParseCert(authority_->Cert);
  const time_t start = Seconds(X509_get0_notBefore(cert.get()));
  // The ca.crt is checked first, so its end decides the reason one second later. The kept rows
  // also need tls.crt to start no later and end no earlier than ca.crt.
  const time_t last_kept = Seconds(X509_get0_notAfter(cert.get())) - kKeptValiditySeconds - 1;
  SecretData swapped = AuthoritySecret(*authority_);
  // Puts the certificate for the common name where the authority belongs, so its subject is the
  // first thing wrong.
  std::swap(swapped["ca.crt"], swapped["tls.crt"]);
  SecretData mixed = AuthoritySecret(*authority_);
  // The other authority has the same names and is an authority too; only the comparison with the
  // key can tell it from the right one.
  mixed["ca.crt"] = other_authority_->Cert;
  SecretData foreign_key = AuthoritySecret(*authority_);
  foreign_key["tls.key"] = other_authority_->Key;
  SecretData server = ServerSecret(*server_);
  // A server certificate has the authority's subject and issuer, so only the authority check stops
  // it from standing in as ca.crt.
  server["ca.crt"] = server_->Cert;
  struct Case {
    const char* name;
    SecretData secret;
    std::string common_name;
    time_t now;
    std::string reason;
  };
  const Case cases[] = {
      {"new", AuthoritySecret(*authority_), "zorvan-cassandra", start, ""},
      {"more than 30 days left", AuthoritySecret(*authority_), "zorvan-cassandra", last_kept, ""},
      {"30 days left", AuthoritySecret(*authority_), "zorvan-cassandra", last_kept + 1,
       "its ca.crt expires within 30 days"},
      {"another name", AuthoritySecret(*authority_), "zorvan-cassandra-2", start,
       "its tls.crt is for other names"},
      {"swapped", swapped, "zorvan-cassandra", start, "its ca.crt is for other names"},
      {"another authority", mixed, "zorvan-cassandra", start, "its ca.crt is not of the secret's key"},
      {"another key", foreign_key, "zorvan-cassandra", start, "its ca.crt is not of the secret's key"},
      {"a server certificate", server, "zorvanmivra", start, "its ca.crt is not an authority"},
      {"missing authority", ServerSecret(authority_->SSLInfo), "zorvan-cassandra", start,
       "it lacks tls.key, ca.crt or tls.crt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<KeptMaterial<CAAndCertInfo>> kept = KeptSelfSignedCAAndCert(c.secret, c.common_name, c.now);
    ASSERT_TRUE(kept) << kept.error().message();
    EXPECT_EQ(kept->reason, c.reason);
    ASSERT_EQ(kept->info.has_value(), c.reason.empty());
    if (kept->info) {
      // The single tls.key must come back in both places, for the authority and for its
      // certificate.
      EXPECT_EQ(kept->info->Key, c.secret.at("tls.key"));
      EXPECT_EQ(kept->info->Cert, c.secret.at("ca.crt"));
      EXPECT_EQ(kept->info->SSLInfo.Key, c.secret.at("tls.key"));
      EXPECT_EQ(kept->info->SSLInfo.Cert, c.secret.at("tls.crt"));
    }
  }
}

}  // namespace
}  // namespace zorvan::render

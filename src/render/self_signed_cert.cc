/*
 * Creates X.509 certificates and their private key as PEM text, calling OpenSSL through a loaded
 * CryptoLibrary. The two public functions first make a Material, then pass it to SelfSignedCert or
 * AuthorityAndCert, which call CreateCertificate once or twice and turn the results into text with
 * KeyPem and CertPem. OpenSSL objects are held in owning pointers, so an early return frees them.
 * CertParams merely borrows from the Material, which therefore has to outlive it.
 */
#include "render/self_signed_cert.h"

#include <ctime>
#include <memory>

#include "cloud/crypto_library.h"
#include "render/certificate_key.h"
#include "render/certificate_subject.h"
#include "result/try.h"

namespace zorvan::render {
namespace {

constexpr int kSerialBytes = 16;  // serial numbers below 2^128
// 87600 hours are 3650 days, ten years of 365 days. The product, 315360000 seconds, also fits
// where long has 32 bits.
constexpr long kValiditySeconds = 87600L * 3600L;

using cloud::CryptoFree;
using cloud::CryptoLibrary;
using X509Ptr = std::unique_ptr<X509, CryptoFree<X509, &CryptoLibrary::X509_free>>;
using BioPtr = std::unique_ptr<BIO, CryptoFree<BIO, &CryptoLibrary::BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, CryptoFree<BIGNUM, &CryptoLibrary::BN_free>>;
using OctetPtr =
    std::unique_ptr<ASN1_OCTET_STRING, CryptoFree<ASN1_OCTET_STRING, &CryptoLibrary::ASN1_OCTET_STRING_free>>;

// The reason of the last OpenSSL failure, emptying its error queue.
std::string OpenSSLReason(const CryptoLibrary& crypto) {
  return cloud::TakeCryptoFailure(crypto, "unknown error");
}

// The context is expected to end in ": ", since the reason is appended directly.
Error OpenSSLError(const CryptoLibrary& crypto, std::string_view context) {
  return Error(std::string(context) + OpenSSLReason(crypto));
}

// The pointers are borrowed from a Material, and nothing here frees them.
struct CertParams {
  time_t not_before;
  BIGNUM* serial;
  EVP_PKEY* key;
};

// Reads the random bytes as one big-endian number. The null last argument of BN_bin2bn makes it
// allocate a new BIGNUM, which the returned pointer then owns.
Result<BignumPtr> NewSerial(const CryptoLibrary& crypto) {
  unsigned char bytes[kSerialBytes];
  if (crypto.RAND_bytes(bytes, sizeof bytes) != 1)
    return OpenSSLError(crypto, "failed to generate cert serial number: ");
  BignumPtr serial(crypto.BN_bin2bn(bytes, sizeof bytes, nullptr));
  if (!serial) return OpenSSLError(crypto, "failed to generate cert serial number: ");
  return serial;
}

// Builds an extension from OpenSSL's text syntax, where a leading "critical," marks it as
// critical, and appends it to the certificate. On false the reason is left in the error queue for
// the caller to take.
bool AddExtension(const CryptoLibrary& crypto, X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  // No configuration database is attached, so values have to be complete in themselves and cannot
  // refer to a section of one.
  X509V3_set_ctx_nodb(&ctx);
  crypto.X509V3_set_ctx(&ctx, nullptr, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = crypto.X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (extension == nullptr) return false;
  const bool added = crypto.X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
  crypto.X509_EXTENSION_free(extension);
  return added;
}

// Method 1 of RFC 5280: SHA-1 of the subject public key bit string.
bool AddSubjectKeyIdentifier(const CryptoLibrary& crypto, X509* cert) {
  const ASN1_BIT_STRING* public_key = crypto.X509_get0_pubkey_bitstr(cert);
  if (public_key == nullptr) return false;
  unsigned char digest[SHA_DIGEST_LENGTH];
  // Hashes the content bytes of the bit string, without its tag and length.
  crypto.SHA1(crypto.ASN1_STRING_get0_data(public_key),
              static_cast<size_t>(crypto.ASN1_STRING_length(public_key)), digest);
  OctetPtr identifier(crypto.ASN1_OCTET_STRING_new());
  if (!identifier || crypto.ASN1_OCTET_STRING_set(identifier.get(), digest, sizeof digest) != 1) return false;
  // The identifier is encoded into the certificate, so OctetPtr can free it on return.
  // X509V3_ADD_DEFAULT makes the call fail if the extension is already there.
  return crypto.X509_add1_ext_i2d(cert, NID_subject_key_identifier, identifier.get(), 0,
                                  X509V3_ADD_DEFAULT) == 1;
}

// Selects the set of extensions in CreateCertificate. Of the three, kAuthority alone is marked
// CA:TRUE and gets a subject key identifier.
enum class Profile { kServer, kAuthority, kSignedByAuthority };

// Builds and signs one certificate; the key signs and is also the subject key.
Result<X509Ptr> CreateCertificate(const CryptoLibrary& crypto, const CertParams& params, Profile profile,
                                  const X509_NAME* subject, const X509_NAME* issuer) {
  X509Ptr cert(crypto.X509_new());
  if (!cert) return Error(OpenSSLReason(crypto));
  // A local copy, because X509_time_adj_ex takes a pointer to a non-const time_t and params is
  // const.
  time_t start = params.not_before;
  // Points into the certificate, so BN_to_ASN1_INTEGER below fills the serial in place and nothing
  // has to be freed.
  ASN1_INTEGER* serial = crypto.X509_get_serialNumber(cert.get());
  // The chain stops at the first step that fails, so the reason reported afterwards belongs to
  // that step. Version 3 is needed for the extensions added below. Both times are counted from the
  // same start, the end being kValiditySeconds later.
  const bool basics =
      crypto.X509_set_version(cert.get(), X509_VERSION_3) == 1 &&
      crypto.BN_to_ASN1_INTEGER(params.serial, serial) != nullptr &&
      crypto.X509_set_subject_name(cert.get(), subject) == 1 &&
      crypto.X509_set_issuer_name(cert.get(), issuer) == 1 &&
      crypto.X509_time_adj_ex(crypto.X509_getm_notBefore(cert.get()), 0, 0, &start) != nullptr &&
      crypto.X509_time_adj_ex(crypto.X509_getm_notAfter(cert.get()), 0, kValiditySeconds, &start) !=
          nullptr &&
      crypto.X509_set_pubkey(cert.get(), params.key) == 1;
  if (!basics) return Error(OpenSSLReason(crypto));

  // Stays false unless a profile's whole chain succeeds, so a partly extended certificate is never
  // signed.
  bool extensions = false;
  switch (profile) {
    case Profile::kServer:
      extensions =
          AddExtension(crypto, cert.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
          AddExtension(crypto, cert.get(), NID_ext_key_usage, "serverAuth") &&
          AddExtension(crypto, cert.get(), NID_basic_constraints, "critical,CA:FALSE");
      break;
    case Profile::kAuthority:
      extensions = AddExtension(crypto, cert.get(), NID_key_usage, "critical,keyCertSign") &&
                   AddExtension(crypto, cert.get(), NID_ext_key_usage, "clientAuth,serverAuth") &&
                   AddExtension(crypto, cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
                   AddSubjectKeyIdentifier(crypto, cert.get());
      break;
    case Profile::kSignedByAuthority:
      extensions = AddExtension(crypto, cert.get(), NID_key_usage, "critical,keyCertSign") &&
                   AddExtension(crypto, cert.get(), NID_ext_key_usage, "clientAuth,serverAuth") &&
                   AddExtension(crypto, cert.get(), NID_basic_constraints, "critical,CA:FALSE");
      break;
  }
  if (!extensions) return Error(OpenSSLReason(crypto));
  // Signing comes last because the signature covers the fields and extensions set above; a later
  // change would make it invalid. X509_sign returns the signature's size, so failure is 0 and
  // success is not 1.
  if (crypto.X509_sign(cert.get(), params.key, crypto.EVP_sha256()) == 0) return Error(OpenSSLReason(crypto));
  return cert;
}

// BIO_CTRL_INFO sets data to the memory BIO's own buffer and returns its length. The text is
// copied into a string because that buffer goes away with the BIO.
Result<std::string> BioText(const CryptoLibrary& crypto, BIO* bio) {
  char* data = nullptr;
  const long size = crypto.BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
  if (size < 0) return Error(OpenSSLReason(crypto));
  return std::string(data, static_cast<size_t>(size));
}

// The null cipher and password arguments mean that the PEM text is written unencrypted, so the
// returned string is itself the secret.
Result<std::string> KeyPem(const CryptoLibrary& crypto, EVP_PKEY* key) {
  BioPtr bio(crypto.BIO_new(crypto.BIO_s_mem()));
  // The traditional form of an RSA key is PKCS #1, "RSA PRIVATE KEY".
  if (!bio || crypto.PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr,
                                                          nullptr) != 1) {
    return Error(OpenSSLReason(crypto));
  }
  return BioText(crypto, bio.get());
}

Result<std::string> CertPem(const CryptoLibrary& crypto, X509* cert) {
  BioPtr bio(crypto.BIO_new(crypto.BIO_s_mem()));
  // The null test comes first, so a failed BIO_new never reaches the writer.
  if (!bio || crypto.PEM_write_bio_X509(bio.get(), cert) != 1) return Error(OpenSSLReason(crypto));
  return BioText(crypto, bio.get());
}

// Owns the serial and the key for one public call, so they stay alive while CertParams points at
// them.
struct Material {
  BignumPtr serial;
  PKeyPtr key;
  time_t not_before;
};

Result<Material> NewMaterial(const CryptoLibrary& crypto) {
  Material material;
  // The clock is read once here, so certificates made from the same Material start and end at the
  // same moments.
  material.not_before = std::time(nullptr);
  ZORVAN_ASSIGN_OR_RETURN(material.serial, NewSerial(crypto));
  ZORVAN_ASSIGN_OR_RETURN(material.key, NewCertificateKey(crypto));
  return material;
}

// Passes one name as both subject and issuer, which together with signing by its own key makes the
// certificate self-signed.
Result<SSLInfo> SelfSignedCert(const CryptoLibrary& crypto, const Material& material) {
  const CertParams params{material.not_before, material.serial.get(), material.key.get()};
  ZORVAN_ASSIGN_OR_RETURN(const NamePtr name, CommonNameOnly(crypto, kIssuerName));
  ZORVAN_ASSIGN_OR_RETURN(const X509Ptr cert,
                          CreateCertificate(crypto, params, Profile::kServer, name.get(), name.get()));
  ZORVAN_ASSIGN_OR_RETURN(std::string key_pem, KeyPem(crypto, material.key.get()));
  ZORVAN_ASSIGN_OR_RETURN(std::string cert_pem, CertPem(crypto, cert.get()));
  return SSLInfo{std::move(key_pem), std::move(cert_pem)};
}

// The second certificate carries the authority's name as its issuer, which is how a verifier finds
// the authority for it. The common name passed in goes into that certificate alone; the authority
// is named kIssuerName.
Result<CAAndCertInfo> AuthorityAndCert(const CryptoLibrary& crypto, const Material& material,
                                       std::string_view common_name) {
  const CertParams params{material.not_before, material.serial.get(), material.key.get()};
  ZORVAN_ASSIGN_OR_RETURN(const NamePtr authority_name, CommonNameOnly(crypto, kIssuerName));
  ZORVAN_ASSIGN_OR_RETURN(const NamePtr subject, CommonNameOnly(crypto, common_name));
  ZORVAN_ASSIGN_OR_RETURN(
      const X509Ptr authority,
      CreateCertificate(crypto, params, Profile::kAuthority, authority_name.get(), authority_name.get()));
  ZORVAN_ASSIGN_OR_RETURN(
      const X509Ptr signed_cert,
      CreateCertificate(crypto, params, Profile::kSignedByAuthority, subject.get(), authority_name.get()));
  ZORVAN_ASSIGN_OR_RETURN(std::string key_pem, KeyPem(crypto, material.key.get()));
  ZORVAN_ASSIGN_OR_RETURN(std::string authority_pem, CertPem(crypto, authority.get()));
  ZORVAN_ASSIGN_OR_RETURN(std::string signed_pem, CertPem(crypto, signed_cert.get()));
  CAAndCertInfo info;
  // Copied here and moved two lines below, since both fields hold the key text. Moving it here
  // would leave nothing dependable for the second use.
  info.Key = key_pem;
  info.Cert = std::move(authority_pem);
  info.SSLInfo = SSLInfo{std::move(key_pem), std::move(signed_pem)};
  return info;
}

}  // namespace

Result<SSLInfo> NewSelfSignedCert() {
  Result<const CryptoLibrary*> loaded = cloud::LoadCryptoLibrary();
  if (!loaded) return loaded.error().Wrap("failed to create certificate: ");
  // The first star opens the Result and the second follows the pointer in it, so this must come
  // after the check above.
  const CryptoLibrary& crypto = **loaded;
  // A failure here returns with its own message, such as "failed to generate cert serial number:
  // ", without the prefix used for the other steps.
  ZORVAN_ASSIGN_OR_RETURN(const Material material, NewMaterial(crypto));
  Result<SSLInfo> info = SelfSignedCert(crypto, material);
  if (!info) return info.error().Wrap("failed to create certificate: ");
  return info;
}

// Works like NewSelfSignedCert but with the prefix "failed to create cert: ", and returns the
// authority's PEM in Cert and the issued certificate's PEM in SSLInfo.
Result<CAAndCertInfo> NewSelfSignedCAAndCert(std::string_view common_name) {
  Result<const CryptoLibrary*> loaded = cloud::LoadCryptoLibrary();
  if (!loaded) return loaded.error().Wrap("failed to create cert: ");
  const CryptoLibrary& crypto = **loaded;
  ZORVAN_ASSIGN_OR_RETURN(const Material material, NewMaterial(crypto));
  Result<CAAndCertInfo> info = AuthorityAndCert(crypto, material, common_name);
  if (!info) return info.error().Wrap("failed to create cert: ");
  return info;
}

}  // namespace zorvan::render

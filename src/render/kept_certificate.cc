/*
 * Decides whether the key and certificates stored in a secret can be used again instead of making
 * new ones. Both public functions go through Checked, which loads the library, runs the check and
 * clears the failure queue. The check parses the entries, builds the names a new certificate would
 * carry, and lets Mismatch compare each certificate with them and with the secret's one key. A
 * secret that does not fit is a normal result with a reason; an Error means that the library or
 * the issuer name failed.
 */
#include "render/kept_certificate.h"

#include <climits>
#include <memory>
#include <utility>

#include "cloud/crypto_library.h"
#include "render/certificate_key.h"
#include "render/certificate_subject.h"

namespace zorvan::render {
namespace {

using cloud::CryptoFree;
using cloud::CryptoLibrary;
using X509Ptr = std::unique_ptr<X509, CryptoFree<X509, &CryptoLibrary::X509_free>>;
using BioPtr = std::unique_ptr<BIO, CryptoFree<BIO, &CryptoLibrary::BIO_free_all>>;

// Refuses every pass phrase: a key that needs one is not ours, and nothing
// may prompt on the terminal for it.
int NoPassPhrase(char* /*buffer*/, int /*size*/, int /*writing*/, void* /*data*/) {
  // A negative answer makes the PEM reader fail, so an encrypted key ends up reported as not a
  // private key.
  return -1;
}

// Points into the secret, which must outlive the result. Null means a missing entry; an empty one
// is found and left to fail in parsing.
const std::string* Entry(const SecretData& secret, const std::string& key) {
  const auto found = secret.find(key);
  return found == secret.end() ? nullptr : &found->second;
}

// The BIO reads the text in place, so the text must outlive it. BIO_new_mem_buf takes an int and
// measures with strlen when it is negative, hence the refusal above INT_MAX.
BioPtr ReadingBio(const CryptoLibrary& crypto, std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return nullptr;
  return BioPtr(crypto.BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// The text's certificate when it holds exactly one.
X509Ptr ReadCertificate(const CryptoLibrary& crypto, std::string_view text) {
  BioPtr bio = ReadingBio(crypto, text);
  if (!bio) return nullptr;
  X509Ptr cert(crypto.PEM_read_bio_X509(bio.get(), nullptr, NoPassPhrase, nullptr));
  if (!cert) return nullptr;
  // Reading goes on where the first certificate ended, so a success here means that the text holds
  // at least two.
  const X509Ptr another(crypto.PEM_read_bio_X509(bio.get(), nullptr, NoPassPhrase, nullptr));
  return another ? nullptr : std::move(cert);
}

PKeyPtr ReadKey(const CryptoLibrary& crypto, std::string_view text) {
  BioPtr bio = ReadingBio(crypto, text);
  if (!bio) return nullptr;
  return PKeyPtr(crypto.PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassPhrase, nullptr));
}

// The name's DER bytes: the first call, given null, only measures, and the second writes into a
// string of that length.
std::optional<std::string> Encoded(const CryptoLibrary& crypto, const X509_NAME* name) {
  const int length = crypto.i2d_X509_NAME(name, nullptr);
  if (length < 0) return std::nullopt;
  std::string der(static_cast<size_t>(length), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  // The call moves `out` past what it wrote, so the bytes are read from `der` afterwards.
  if (crypto.i2d_X509_NAME(name, &out) != length) return std::nullopt;
  return der;
}

// Compares byte for byte, so names that differ only in letter case do not match. A failed encoding
// counts as different; without the test of `first`, two failures would compare equal.
bool SameName(const CryptoLibrary& crypto, const X509_NAME* a, const X509_NAME* b) {
  const std::optional<std::string> first = Encoded(crypto, a);
  return first && first == Encoded(crypto, b);
}

// What the certificate must be to stand for one that is made now; why it
// cannot, or empty when it can.
struct Expected {
  // Borrowed: the caller's name objects must live until Mismatch returns.
  const X509_NAME* subject;
  const X509_NAME* issuer;
  bool authority;
};

// Gives the first failed check as the end of a sentence that the caller begins with "its tls.crt"
// or "its ca.crt". `key` is both the certificate's own key and its signer's, because the authority
// and the certificate it signs share tls.key.
std::string Mismatch(const CryptoLibrary& crypto, X509* cert, const Expected& expected, EVP_PKEY* key,
                     time_t now) {
  if (!SameName(crypto, crypto.X509_get_subject_name(cert), expected.subject) ||
      crypto.X509_get_ext_by_NID(cert, NID_subject_alt_name, -1) >= 0) {
    return "is for other names";
  }
  if (!SameName(crypto, crypto.X509_get_issuer_name(cert), expected.issuer)) return "has another issuer";
  // Only the answer 1 counts as an authority; X509_check_ca has other nonzero answers for looser
  // forms.
  if ((crypto.X509_check_ca(cert) == 1) != expected.authority) {
    return expected.authority ? "is not an authority" : "is an authority";
  }
  if (crypto.X509_check_private_key(cert, key) != 1) return "is not of the secret's key";
  // Carrying the right public key does not show who signed, so the signature is checked
  // separately.
  if (crypto.X509_verify(cert, key) != 1) return "is not signed by the secret's key";
  time_t start = now;
  // X509_cmp_time gives -1 for earlier or equal, 1 for later and 0 for a time it cannot read. A
  // certificate that starts exactly at `now` passes; an unreadable time does not.
  if (crypto.X509_cmp_time(crypto.X509_get0_notBefore(cert), &start) != -1) return "is not valid yet";
  // With 2,592,000 seconds added, an end exactly that far from `now` is refused and one second
  // more is kept.
  time_t limit = now + kKeptValiditySeconds;
  if (crypto.X509_cmp_time(crypto.X509_get0_notAfter(cert), &limit) != 1) return "expires within 30 days";
  return "";
}

template <typename Info>
KeptMaterial<Info> NotKept(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

Result<KeptMaterial<SSLInfo>> KeptServer(const CryptoLibrary& crypto, const SecretData& secret, time_t now) {
  using Kept = KeptMaterial<SSLInfo>;
  const std::string* key_text = Entry(secret, "tls.key");
  const std::string* cert_text = Entry(secret, "tls.crt");
  if (key_text == nullptr || cert_text == nullptr) return NotKept<SSLInfo>("it lacks tls.key or tls.crt");
  const PKeyPtr key = ReadKey(crypto, *key_text);
  if (!key) return NotKept<SSLInfo>("its tls.key is not a private key");
  const X509Ptr cert = ReadCertificate(crypto, *cert_text);
  if (!cert) return NotKept<SSLInfo>("its tls.crt is not one certificate");
  // The subject and issuer are the same name here, since the certificate signs itself. Failing to
  // build it says nothing about the secret, so it is an Error.
  Result<NamePtr> name = CommonNameOnly(crypto, kIssuerName);
  if (!name) return name.error();
  const std::string mismatch =
      Mismatch(crypto, cert.get(), {name->get(), name->get(), false}, key.get(), now);
  if (!mismatch.empty()) return NotKept<SSLInfo>("its tls.crt " + mismatch);
  return Kept{SSLInfo{*key_text, *cert_text}, ""};
}

Result<KeptMaterial<CAAndCertInfo>> KeptAuthority(const CryptoLibrary& crypto, const SecretData& secret,
                                                  std::string_view common_name, time_t now) {
  using Kept = KeptMaterial<CAAndCertInfo>;
  const std::string* key_text = Entry(secret, "tls.key");
  const std::string* authority_text = Entry(secret, "ca.crt");
  const std::string* cert_text = Entry(secret, "tls.crt");
  if (key_text == nullptr || authority_text == nullptr || cert_text == nullptr) {
    return NotKept<CAAndCertInfo>("it lacks tls.key, ca.crt or tls.crt");
  }
  const PKeyPtr key = ReadKey(crypto, *key_text);
  if (!key) return NotKept<CAAndCertInfo>("its tls.key is not a private key");
  const X509Ptr authority = ReadCertificate(crypto, *authority_text);
  if (!authority) return NotKept<CAAndCertInfo>("its ca.crt is not one certificate");
  const X509Ptr cert = ReadCertificate(crypto, *cert_text);
  if (!cert) return NotKept<CAAndCertInfo>("its tls.crt is not one certificate");
  Result<NamePtr> authority_name = CommonNameOnly(crypto, kIssuerName);
  if (!authority_name) return authority_name.error();
  Result<NamePtr> subject = CommonNameOnly(crypto, common_name);
  if (!subject) {
    // A name that no certificate can be made for: the generation says why.
    return NotKept<CAAndCertInfo>("no certificate can have its name");
  }
  // The authority goes first: when both certificates are unfit, the reason names ca.crt.
  std::string mismatch =
      Mismatch(crypto, authority.get(), {authority_name->get(), authority_name->get(), true}, key.get(), now);
  if (!mismatch.empty()) return NotKept<CAAndCertInfo>("its ca.crt " + mismatch);
  // Verifying against the same key also shows that the authority just checked signed this one.
  mismatch = Mismatch(crypto, cert.get(), {subject->get(), authority_name->get(), false}, key.get(), now);
  if (!mismatch.empty()) return NotKept<CAAndCertInfo>("its tls.crt " + mismatch);
  Kept kept;
  kept.info.emplace();
  kept.info->Key = *key_text;
  kept.info->Cert = *authority_text;
  kept.info->SSLInfo = SSLInfo{*key_text, *cert_text};
  return kept;
}

// Runs a check, leaving the library's failure queue empty: what failed while
// reading (a second certificate looked for and not found, too) may not be
// taken for the failure of a later call.
template <typename Check>
auto Checked(Check check) -> decltype(check(std::declval<const CryptoLibrary&>())) {
  Result<const CryptoLibrary*> loaded = cloud::LoadCryptoLibrary();
  if (!loaded) return loaded.error();
  // The check has freed its parsed objects by the time the queue is cleared, so nothing they leave
  // there stays.
  auto kept = check(**loaded);
  (*loaded)->ERR_clear_error();
  return kept;
}

}  // namespace

Result<KeptMaterial<SSLInfo>> KeptSelfSignedCert(const SecretData& secret, time_t now) {
  return Checked([&](const CryptoLibrary& crypto) { return KeptServer(crypto, secret, now); });
}

Result<KeptMaterial<CAAndCertInfo>> KeptSelfSignedCAAndCert(const SecretData& secret,
                                                            std::string_view common_name, time_t now) {
  return Checked(
      [&](const CryptoLibrary& crypto) { return KeptAuthority(crypto, secret, common_name, now); });
}

}  // namespace zorvan::render

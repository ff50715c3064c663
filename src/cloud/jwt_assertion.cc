#include "cloud/jwt_assertion.h"

#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "text/base64.h"

namespace zorvan::cloud {
namespace {

constexpr int64_t kLifetimeSeconds = 3600;

struct PKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MDContextFree {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct DecoderContextFree {
  void operator()(OSSL_DECODER_CTX* context) const { OSSL_DECODER_CTX_free(context); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

std::string OpenSSLReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no key found";
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof(buffer));
  return buffer;
}

// Accepts PEM or plain DER, PKCS#8 or PKCS#1, as key files carry either.
Result<PKey> ParsePrivateKey(std::string_view text) {
  ERR_clear_error();
  EVP_PKEY* raw = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, DecoderContextFree> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&raw, nullptr, nullptr, "RSA", EVP_PKEY_KEYPAIR, nullptr, nullptr));
  if (!decoder) return Error("private key is invalid");
  auto* data = reinterpret_cast<const unsigned char*>(text.data());
  size_t length = text.size();
  if (text.empty() || OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || raw == nullptr) {
    return Error("private key should be a PEM or plain PKCS1 or PKCS8; parse error: " + OpenSSLReason());
  }
  PKey key(raw);
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return Error("private key is invalid");
  return key;
}

}  // namespace

Result<std::string> MakeJWTAssertion(const TokenConfig& config, int64_t issuedAt) {
  Result<PKey> key = ParsePrivateKey(config.PrivateKey);
  if (!key) return key.error();

  nlohmann::ordered_json header = {{"alg", "RS256"}, {"typ", "JWT"}};
  if (!config.PrivateKeyID.empty()) header["kid"] = config.PrivateKeyID;
  const nlohmann::ordered_json claims = {{"iss", config.Email},
                                         {"scope", config.Scope},
                                         {"aud", config.TokenURL},
                                         {"exp", issuedAt + kLifetimeSeconds},
                                         {"iat", issuedAt}};
  const auto dump = [](const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  std::string signingInput = text::Base64URLEncode(dump(header)) + "." + text::Base64URLEncode(dump(claims));

  std::unique_ptr<EVP_MD_CTX, MDContextFree> context(EVP_MD_CTX_new());
  size_t signatureLength = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key->get()) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &signatureLength,
                     reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) != 1) {
    return Error("unable to sign the token request: " + OpenSSLReason());
  }
  std::string signature(signatureLength, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &signatureLength,
                     reinterpret_cast<const unsigned char*>(signingInput.data()), signingInput.size()) != 1) {
    return Error("unable to sign the token request: " + OpenSSLReason());
  }
  signature.resize(signatureLength);
  signingInput += '.';
  signingInput += text::Base64URLEncode(signature);
  return signingInput;
}

}  // namespace zorvan::cloud

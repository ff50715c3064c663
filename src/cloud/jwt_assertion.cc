/*
 * Signs JWT assertions with an RSA private key, calling OpenSSL through a CryptoLibrary that has
 * to load first. The key check and the signer share one parsing step, so they accept the same
 * keys. The signer encodes header and claims, signs the joined text and appends the signature as
 * the third dot-separated part.
 */
#include "cloud/jwt_assertion.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "cloud/crypto_library.h"
#include "result/try.h"
#include "text/base64.h"

namespace zorvan::cloud {
namespace {

// Added to the issue time to give "exp": an assertion issued at 1000 expires at 4600.
constexpr int64_t kLifetimeSeconds = 3600;

using PKey = std::unique_ptr<EVP_PKEY, CryptoFree<EVP_PKEY, &CryptoLibrary::EVP_PKEY_free>>;
using MDContext = std::unique_ptr<EVP_MD_CTX, CryptoFree<EVP_MD_CTX, &CryptoLibrary::EVP_MD_CTX_free>>;
using DecoderContext =
    std::unique_ptr<OSSL_DECODER_CTX, CryptoFree<OSSL_DECODER_CTX, &CryptoLibrary::OSSL_DECODER_CTX_free>>;

std::string OpenSSLReason(const CryptoLibrary& crypto) {
  return TakeCryptoFailure(crypto, "no key found");
}

// Accepts PEM or plain DER, PKCS#8 or PKCS#1, as key files carry either.
Result<PKey> ParsePrivateKey(const CryptoLibrary& crypto, std::string_view text) {
  // OpenSSL's error queue outlives the call that filled it, so entries left by earlier work on
  // this thread are dropped first.
  crypto.ERR_clear_error();
  EVP_PKEY* raw = nullptr;
  // The context keeps the address of raw and stores the decoded key there, so raw has to outlive
  // the decoding.
  DecoderContext decoder(crypto.OSSL_DECODER_CTX_new_for_pkey(&raw, nullptr, nullptr, "RSA", EVP_PKEY_KEYPAIR,
                                                              nullptr, nullptr));
  // The decoder's own codes tell a user nothing.
  const Error notRSA("private key is not an RSA key");
  if (!decoder) return notRSA;
  // The decoder advances the pointer and reduces the length as it reads, hence these local copies.
  auto* data = reinterpret_cast<const unsigned char*>(text.data());
  size_t length = text.size();
  if (text.empty() || crypto.OSSL_DECODER_from_data(decoder.get(), &data, &length) != 1 || raw == nullptr) {
    crypto.ERR_clear_error();
    return notRSA;
  }
  // From here the key is owned, so the type mismatch below frees it too.
  PKey key(raw);
  if (crypto.EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return notRSA;
  return key;
}

}  // namespace

Status CheckPrivateKey(std::string_view text) {
  ZORVAN_ASSIGN_OR_RETURN(const CryptoLibrary* crypto, LoadCryptoLibrary());
  ZORVAN_TRY(ParsePrivateKey(*crypto, text));
  return Ok();
}

Result<std::string> MakeJWTAssertion(const TokenConfig& config, int64_t issuedAt) {
  ZORVAN_ASSIGN_OR_RETURN(const CryptoLibrary* library, LoadCryptoLibrary());
  const CryptoLibrary& crypto = *library;
  ZORVAN_ASSIGN_OR_RETURN(const PKey key, ParsePrivateKey(crypto, config.PrivateKey));

  nlohmann::ordered_json header = {{"alg", "RS256"}, {"typ", "JWT"}};
  // An empty key ID leaves "kid" out of the header rather than sending it blank.
  if (!config.PrivateKeyID.empty()) header["kid"] = config.PrivateKeyID;
  const nlohmann::ordered_json claims = {{"iss", config.Email},
                                         {"scope", config.Scope},
                                         {"aud", config.TokenURL},
                                         {"exp", issuedAt + kLifetimeSeconds},
                                         {"iat", issuedAt}};
  // With the replace handler, invalid UTF-8 in a field becomes U+FFFD; the default handler would
  // throw. The indent of -1 keeps the JSON on one line.
  const auto dump = [](const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  };
  std::string signingInput = text::Base64URLEncode(dump(header)) + "." + text::Base64URLEncode(dump(claims));

  MDContext context(crypto.EVP_MD_CTX_new());
  size_t signatureLength = 0;
  // With a null output buffer, EVP_DigestSign only reports the largest signature size, for example
  // 256 bytes for a 2048-bit key.
  if (!context ||
      crypto.EVP_DigestSignInit(context.get(), nullptr, crypto.EVP_sha256(), nullptr, key.get()) != 1 ||
      crypto.EVP_DigestSign(context.get(), nullptr, &signatureLength,
                            reinterpret_cast<const unsigned char*>(signingInput.data()),
                            signingInput.size()) != 1) {
    return Error("unable to sign the token request: " + OpenSSLReason(crypto));
  }
  std::string signature(signatureLength, '\0');
  if (crypto.EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()),
                            &signatureLength, reinterpret_cast<const unsigned char*>(signingInput.data()),
                            signingInput.size()) != 1) {
    return Error("unable to sign the token request: " + OpenSSLReason(crypto));
  }
  // The second call sets the length actually written, which may be below the size reserved.
  signature.resize(signatureLength);
  // The signature covers the text before this dot, so nothing may be appended earlier.
  signingInput += '.';
  signingInput += text::Base64URLEncode(signature);
  return signingInput;
}

}  // namespace zorvan::cloud

#pragma once

#include <memory>

#include "cloud/crypto_library.h"
#include "result/result.h"

namespace zorvan::render {

using PKeyPtr = std::unique_ptr<EVP_PKEY, cloud::CryptoFree<EVP_PKEY, &cloud::CryptoLibrary::EVP_PKEY_free>>;

// A new 2048-bit RSA key (exponent 65537) for one certificate function call:
// the next key of the running KeyPrefetch when it has one left, else a key
// made now. Fails with "failed to generate cert private key: REASON".
Result<PKeyPtr> NewCertificateKey(const cloud::CryptoLibrary& crypto);

}  // namespace zorvan::render

#pragma once

#include <memory>
#include <string_view>

#include "cloud/crypto_library.h"
#include "result/result.h"

namespace zorvan::render {

using NamePtr =
    std::unique_ptr<X509_NAME, cloud::CryptoFree<X509_NAME, &cloud::CryptoLibrary::X509_NAME_free>>;

// The subject of the authorities and of the self-signed certificates.
inline constexpr std::string_view kIssuerName = "zorvanmivra";

// A name holding the common name alone (nothing for an empty one), written
// as a PrintableString when it can be, else as a UTF8String.
Result<NamePtr> CommonNameOnly(const cloud::CryptoLibrary& crypto, std::string_view common_name);

}  // namespace zorvan::render

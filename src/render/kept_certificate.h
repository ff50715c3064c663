#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "render/cluster_reads.h"
#include "render/self_signed_cert.h"
#include "result/result.h"

namespace zorvan::render {

// A secret's certificate is kept only while it stays valid longer than this.
inline constexpr time_t kKeptValiditySeconds = 30L * 24 * 3600;

// What a secret offers in place of new key material: the material, or why
// it cannot serve (for the debug log; it never quotes the material).
template <typename Info>
struct KeptMaterial {
  std::optional<Info> info;
  std::string reason;
};

// The secret's "tls.key" and "tls.crt", text for text, when they are what
// NewSelfSignedCert makes: a certificate for the subject "zorvanmivra" alone
// and no alternative names, not an authority, signed by its own key, which
// is the secret's key; valid at `now` and for more than kKeptValiditySeconds
// after it. Fails only when the cryptography library cannot be loaded.
Result<KeptMaterial<SSLInfo>> KeptSelfSignedCert(const SecretData& secret, time_t now);

// The same for NewSelfSignedCAAndCert(common_name): "ca.crt" an authority for
// "zorvanmivra", "tls.crt" a certificate for common_name alone that it
// signed and that is not an authority, both of the key "tls.key", both valid
// as above.
Result<KeptMaterial<CAAndCertInfo>> KeptSelfSignedCAAndCert(const SecretData& secret,
                                                            std::string_view common_name, time_t now);

}  // namespace zorvan::render

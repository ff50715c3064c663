#include "render/encoded_names.h"

// The one-shot digest of OpenSSL 3 loads its providers and configuration
// first, which costs more than the whole rest of `zorvanctl encode`; the
// direct SHA-256 functions do not.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <initializer_list>

namespace zorvan::render {
namespace {

constexpr size_t kNameCut = 15;
constexpr size_t kShortShaLength = 7;

std::string_view Cut(std::string_view name) {
  return name.substr(0, kNameCut);
}

// Appends the first digits of the SHA-256 digest of the parts, hashed as
// one text.
void AppendShortSha(std::string& out, std::initializer_list<std::string_view> parts) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_CTX context;
  SHA256_Init(&context);
  for (std::string_view part : parts) SHA256_Update(&context, part.data(), part.size());
  SHA256_Final(digest, &context);
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < kShortShaLength; ++i) {
    const unsigned char byte = digest[i / 2];
    out += kHex[i % 2 == 0 ? byte >> 4 : byte & 0xF];
  }
}

}  // namespace

std::string shortSha(std::string_view text) {
  std::string out;
  AppendShortSha(out, {text});
  return out;
}

std::string OrgScopeEncodedName(std::string_view org) {
  std::string name;
  name.reserve(kNameCut + 1 + kShortShaLength);
  name.append(Cut(org)).append(1, '-');
  AppendShortSha(name, {org});
  return name;
}

std::string EnvScopeEncodedName(std::string_view org, std::string_view env) {
  std::string name;
  name.reserve(2 * (kNameCut + 1) + kShortShaLength);
  name.append(Cut(org)).append(1, '-').append(Cut(env)).append(1, '-');
  AppendShortSha(name, {org, ":", env});
  return name;
}

}  // namespace zorvan::render

#include "render/encoded_names.h"

// The one-shot digest of OpenSSL 3 loads its providers and configuration
// first, which costs more than the whole rest of `zorvanctl encode`; the
// direct SHA-256 functions do not.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace zorvan::render {
namespace {

constexpr size_t kNameCut = 15;
constexpr size_t kShortShaLength = 7;

std::string_view Cut(std::string_view name) {
  return name.substr(0, kNameCut);
}

}  // namespace

std::string shortSha(std::string_view text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_CTX context;
  SHA256_Init(&context);
  SHA256_Update(&context, text.data(), text.size());
  SHA256_Final(digest, &context);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; out.size() < kShortShaLength; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  out.resize(kShortShaLength);
  return out;
}

std::string OrgScopeEncodedName(std::string_view org) {
  std::string name(Cut(org));
  name += '-';
  name += shortSha(org);
  return name;
}

std::string EnvScopeEncodedName(std::string_view org, std::string_view env) {
  std::string joined(org);
  joined += ':';
  joined += env;
  std::string name(Cut(org));
  name += '-';
  name += Cut(env);
  name += '-';
  name += shortSha(joined);
  return name;
}

}  // namespace zorvan::render

#include "render/encoded_names.h"

#include "text/sha256.h"

namespace zorvan::render {
namespace {

constexpr size_t kNameCut = 15;
constexpr size_t kShortShaLength = 7;

std::string_view Cut(std::string_view name) {
  return name.substr(0, kNameCut);
}

}  // namespace

std::string shortSha(std::string_view text) {
  const std::array<uint8_t, 32> digest = text::Sha256(text);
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

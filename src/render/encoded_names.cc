/*
 * Builds short resource names from a readable prefix, cut by bytes, and seven digits of a hash
 * over the uncut input. The hash is what tells apart names that share their first 15 bytes.
 */
#include "render/encoded_names.h"

#include "text/sha256.h"

namespace zorvan::render {
namespace {

constexpr size_t kNameCut = 15;
constexpr size_t kShortShaLength = 7;

std::string_view Cut(std::string_view name) {
  return name.substr(0, kNameCut);
}

// Appends the first digits of the SHA-256 digest of text.
void AppendShortSha(std::string& out, std::string_view text) {
  const std::array<uint8_t, 32> digest = text::Sha256(text);
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < kShortShaLength; ++i) {
    // Two digits come from each byte, high half first, so the seventh is the high half of
    // digest[3]: ba 78 16 bf gives "ba7816b".
    const unsigned char byte = digest[i / 2];
    out += kHex[i % 2 == 0 ? byte >> 4 : byte & 0xF];
  }
}

}  // namespace

std::string shortSha(std::string_view text) {
  std::string out;
  AppendShortSha(out, text);
  return out;
}

std::string OrgScopeEncodedName(std::string_view org) {
  std::string name;
  name.reserve(kNameCut + 1 + kShortShaLength);
  name.append(Cut(org)).append(1, '-');
  AppendShortSha(name, org);
  return name;
}

std::string EnvScopeEncodedName(std::string_view org, std::string_view env) {
  std::string name;
  name.reserve(2 * (kNameCut + 1) + kShortShaLength);
  name.append(Cut(org)).append(1, '-').append(Cut(env)).append(1, '-');
  std::string joined;
  joined.reserve(org.size() + 1 + env.size());
  // The separator makes ("ab", "c") and ("a", "bc") hash different texts, "ab:c" and "a:bc".
  joined.append(org).append(1, ':').append(env);
  AppendShortSha(name, joined);
  return name;
}

}  // namespace zorvan::render

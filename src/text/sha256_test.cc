/*
 * Checks Sha256 against published digests and then against OpenSSL for lengths 0 to 200, which
 * covers the places where padding spills into another block.
 */
#include "text/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace zorvan::text {
namespace {

std::string Hex(const std::array<uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : digest) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

TEST(Sha256, StandardVectors) {
  EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This text is 56 bytes long, the shortest rest whose padding takes a second block.
  EXPECT_EQ(Hex(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Every length around the block and padding boundaries, against OpenSSL's
// digest of the same bytes.
TEST(Sha256, MatchesOpenSSLAtEveryLengthAcrossBlocks) {
  std::string data;
  for (size_t length = 0; length <= 200; ++length) {
    unsigned char expected[32];
    unsigned int size = 0;
    // Fatal on failure, since expected would be left uninitialized.
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), expected, &size, EVP_sha256(), nullptr), 1);
    const std::array<uint8_t, 32> digest = Sha256(data);
    EXPECT_EQ(std::string(digest.begin(), digest.end()), std::string(expected, expected + size)) << length;
    // Appended after the comparison, so data holds exactly length bytes in each round; the values
    // vary and include bytes above 0x7F.
    data += static_cast<char>(0x80 + length * 7);
  }
}

}  // namespace
}  // namespace zorvan::text

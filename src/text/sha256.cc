/*
 * Computes SHA-256 digests, with the constants worked out at compile time from the first primes
 * instead of being listed. Sha256 runs the full 64-byte blocks through Compress, then a padded
 * tail that carries the length, and writes the state out as bytes. Compress updates the state in
 * place, so the blocks must be fed in order.
 */
#include "text/sha256.h"

#include <cstring>

namespace zorvan::text {
namespace {

using Wide = unsigned __int128;

constexpr bool IsPrime(uint32_t n) {
  for (uint32_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return n >= 2;
}

// floor(value ^ (1 / root)) for roots below 2^40, by bisection.
constexpr Wide IntegerRoot(Wide value, int root) {
  // The answer stays within low..high throughout. A power of at most 2^40 cubed is 2^120, so the
  // products below fit in 128 bits.
  Wide low = 0;
  Wide high = Wide{1} << 40;
  while (low < high) {
    // Rounded up so that the range always shrinks: with low 4 and high 5, rounding down would give
    // 4 again and loop forever.
    const Wide middle = (low + high + 1) / 2;
    Wide power = middle;
    for (int i = 1; i < root; ++i) power *= middle;
    if (power <= value) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// The first 32 bits of the fractional parts of the square roots (root 2) or
// cube roots (root 3) of the first primes, as the standard defines its
// constants.
template <size_t N>
constexpr std::array<uint32_t, N> PrimeRootFractions(int root) {
  std::array<uint32_t, N> words{};
  uint32_t prime = 1;
  for (size_t i = 0; i < N; ++i) {
    do ++prime;
    while (!IsPrime(prime));
    // The shift scales the root by 2^32, and the cast drops its whole part. For prime 2 and root 2
    // the root is 0x16A09E667, which leaves 0x6A09E667.
    words[i] = static_cast<uint32_t>(IntegerRoot(Wide{prime} << (32 * root), root));
  }
  return words;
}

constexpr std::array<uint32_t, 8> kInitial = PrimeRootFractions<8>(2);
constexpr std::array<uint32_t, 64> kRound = PrimeRootFractions<64>(3);

// n must be 1 to 31, as a shift by 32 is undefined.
constexpr uint32_t Rotate(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

void Compress(std::array<uint32_t, 8>& state, const unsigned char* block) {
  uint32_t w[64];
  for (size_t i = 0; i < 16; ++i) {
    // Words are read high byte first, whatever the byte order of the machine.
    w[i] = uint32_t{block[4 * i]} << 24 | uint32_t{block[4 * i + 1]} << 16 | uint32_t{block[4 * i + 2]} << 8 |
           uint32_t{block[4 * i + 3]};
  }
  for (size_t i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t t1 =
        h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    // Shifted from h upwards, so that each variable takes its neighbour's value from before this
    // round.
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view data) {
  std::array<uint32_t, 8> state = kInitial;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const size_t whole = data.size() - data.size() % 64;
  for (size_t at = 0; at < whole; at += 64) Compress(state, bytes + at);

  // The rest, a 1 bit, zeros, and the length in bits: one or two blocks.
  unsigned char tail[128] = {};
  const size_t rest = data.size() - whole;
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (rest != 0) std::memcpy(tail, bytes + whole, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the 8 length bytes need 9 bytes: a rest of 55 just fills one block, 56 needs
  // a second.
  const size_t tail_size = rest < 56 ? 64 : 128;
  const uint64_t bits = uint64_t{data.size()} * 8;
  for (int i = 0; i < 8; ++i) tail[tail_size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  for (size_t at = 0; at < tail_size; at += 64) Compress(state, tail + at);

  std::array<uint8_t, 32> digest;
  for (size_t i = 0; i < 8; ++i) {
    for (size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(state[i] >> (24 - 8 * j));
  }
  return digest;
}

}  // namespace zorvan::text

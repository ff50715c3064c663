/*
 * Converts bytes to Base64 and back. Encoding packs three bytes into a 24-bit group and cuts it
 * into four 6-bit indexes into the alphabet; decoding reverses this through a table built from the
 * same alphabet at compile time. The URL form is made by rewriting the standard output.
 */
#include "text/base64.h"

#include <array>
#include <cstdint>

namespace zorvan::text {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t kInvalid = -1;

constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table{};
  for (auto& entry : table) entry = kInvalid;
  // Stops at 64 to leave out the terminating zero of the literal. "=" keeps kInvalid, which the
  // decoder depends on.
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view data) {
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  std::string out((data.size() + 2) / 3 * 4, '\0');
  char* to = out.data();
  size_t i = 0;
  // Without the step through unsigned char, a byte such as 0xFF could be sign-extended and spill
  // over the whole group.
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(data[at])); };
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    *to++ = kAlphabet[group >> 18];
    *to++ = kAlphabet[(group >> 12) & 63];
    *to++ = kAlphabet[(group >> 6) & 63];
    *to++ = kAlphabet[group & 63];
  }
  const size_t rest = data.size() - i;
  if (rest > 0) {
    // Absent bytes count as zero bits, so "f" gives "Zg" and two "=".
    const uint32_t group = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    *to++ = kAlphabet[group >> 18];
    *to++ = kAlphabet[(group >> 12) & 63];
    *to++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *to = '=';
  }
  return out;
}

std::string Base64URLEncode(std::string_view data) {
  std::string out = Base64Encode(data);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  std::string symbols;
  symbols.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') symbols += c;
  }
  // Checked after line breaks are gone, this also keeps symbols[i + 3] within bounds below.
  if (symbols.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(symbols.size() / 4 * 3);
  for (size_t i = 0; i < symbols.size(); i += 4) {
    const bool last = i + 4 == symbols.size();
    size_t padding = 0;
    // Padding is recognised in the last group only, so an "=" elsewhere reaches the table and is
    // rejected.
    if (last && symbols[i + 3] == '=') padding = symbols[i + 2] == '=' ? 2 : 1;
    uint32_t group = 0;
    for (size_t j = 0; j < 4 - padding; ++j) {
      const int8_t value = kDecode[static_cast<unsigned char>(symbols[i + j])];
      if (value == kInvalid) return std::nullopt;
      group |= static_cast<uint32_t>(value) << (18 - 6 * j);
    }
    out += static_cast<char>(group >> 16);
    if (padding < 2) out += static_cast<char>((group >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
  }
  return out;
}

}  // namespace zorvan::text

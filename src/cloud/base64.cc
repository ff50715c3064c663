#include "cloud/base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace zorvan::cloud {

std::string EncodeBase64(std::string_view data) {
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  // EVP_EncodeBlock takes an int length; keys and tokens are far below that,
  // but encode in slices so that any size works.
  constexpr size_t kSlice = 3 * (1 << 20);
  size_t written = 0;
  for (size_t start = 0; start < data.size(); start += kSlice) {
    const size_t length = std::min(kSlice, data.size() - start);
    written += static_cast<size_t>(EVP_EncodeBlock(
        reinterpret_cast<unsigned char*>(out.data() + written),
        reinterpret_cast<const unsigned char*>(data.data() + start), static_cast<int>(length)));
  }
  out.resize(written);
  return out;
}

std::string EncodeBase64URL(std::string_view data) {
  std::string out = EncodeBase64(data);
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

}  // namespace zorvan::cloud

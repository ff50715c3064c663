#include "render/general_functions.h"

#include <algorithm>

#include "config/file_system.h"
#include "gotext/unicode.h"
#include "text/base64.h"
#include "text/quote.h"

namespace zorvan::render {

int64_t add(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

std::string base64EncodeString(std::string_view text) {
  return text::Base64Encode(text);
}

std::string hyphenToUnderscoreUpper(std::string_view text) {
  std::string replaced(text);
  std::replace(replaced.begin(), replaced.end(), '-', '_');
  return gotext::ToUpperText(replaced);
}

std::string toLower(std::string_view text) {
  return gotext::ToLowerText(text);
}
std::string toUpper(std::string_view text) {
  return gotext::ToUpperText(text);
}

std::string normalizeHostAlias(std::string_view text) {
  if (text == "*") return "wildcard";
  return gotext::ToLowerText(text);
}

int64_t indexOf(std::string_view text, std::string_view needle) {
  const size_t at = text.find(needle);
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

Result<std::string> loadFile(const std::string& path) {
  Result<std::string> content = config::ReadInputFile(path);
  if (!content) return Error("unable to load file '" + path + "': " + content.error().message());
  return content;
}

Error MissingFilePathError(std::string_view name) {
  return Error("\n|\n|\nmissing file path configuration for " + text::Quote(name));
}

Result<std::string> loadFileForSecret(const std::string& path) {
  Result<std::string> content = config::ReadInputFile(path);
  if (!content) return Error("unable to load file for secret: " + path);
  return text::Base64Encode(*content);
}

int64_t CassandraServiceMinIndex(int64_t replica_count) {
  if (replica_count <= 1) return 0;
  return std::min<int64_t>(replica_count - 1, 2);
}

}  // namespace zorvan::render

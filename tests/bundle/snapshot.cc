/*
 * Turns the streams a command sent into text that can be compared between runs. The streams are
 * joined in order, and each is cut into maximal runs of Base64 characters; a run is swapped for a
 * label or copied, and all other characters pass straight through. The table of known files has to
 * be loaded first, since it decides which label a run gets.
 */
#include "snapshot.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "text/base64.h"

namespace zorvan::bundle_test {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Shorter runs are ordinary words and short secrets, never key material.
constexpr size_t kShortestMasked = 40;

// Padding counts as part of a run, so that the run equals the whole encoded text used as a key in
// the table.
bool IsBase64Char(char c) {
  return kAlphabet.find(c) != std::string_view::npos || c == '=';
}

// "CERTIFICATE, RSA PRIVATE KEY": the types of the PEM blocks of a text, or
// empty when the text does not start with one.
std::string PemTypes(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN ";
  if (!text.starts_with(kBegin)) return "";
  std::string types;
  for (size_t at = text.find(kBegin); at != std::string_view::npos; at = text.find(kBegin, at + 1)) {
    const size_t start = at + kBegin.size();
    const size_t end = text.find("-----", start);
    if (end == std::string_view::npos) break;
    if (!types.empty()) types += ", ";
    types += text.substr(start, end - start);
  }
  return types;
}

std::string MaskToken(std::string_view token, const KnownFiles& known) {
  // A file of 27 bytes encodes to 36 characters and stays as it is; one of 28 bytes reaches 40 and
  // can be masked.
  if (token.size() < kShortestMasked) return std::string(token);
  // Looked up before decoding, so a PEM file from the tree is labelled with its path, not as made
  // at render time.
  if (const auto file = known.find(token); file != known.end()) return "<base64 of " + file->second + ">";
  const std::optional<std::string> decoded = text::Base64Decode(token);
  const std::string types = decoded ? PemTypes(*decoded) : "";
  if (types.empty()) return std::string(token);
  return "<base64 of PEM made at render time: " + types + ">";
}

}  // namespace

KnownFiles LoadKnownFiles(const fs::path& root) {
  KnownFiles known;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Files with equal bytes share one key; emplace keeps the path met first.
    known.emplace(text::Base64Encode(bytes.str()), fs::relative(entry.path(), root).string());
  }
  return known;
}

std::string MaskVolatile(std::string_view text, const KnownFiles& known) {
  std::string masked;
  masked.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (!IsBase64Char(text[i])) {
      masked += text[i++];
      continue;
    }
    // text[i] already qualified, so the run has at least one character and the loop advances.
    size_t end = i;
    while (end < text.size() && IsBase64Char(text[end])) ++end;
    masked += MaskToken(text.substr(i, end - i), known);
    i = end;
  }
  return masked;
}

std::string SnapshotOf(const std::vector<demo::JournalEntry>& streams, const KnownFiles& known) {
  std::string snapshot;
  for (size_t i = 0; i < streams.size(); ++i) {
    if (i > 0) snapshot += "---\n";
    snapshot += "# " + streams[i].command_line + "\n" + MaskVolatile(streams[i].stream, known);
  }
  return snapshot;
}

}  // namespace zorvan::bundle_test

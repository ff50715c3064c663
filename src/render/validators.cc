/*
 * Checks settings on behalf of templates and returns either the text to put into the manifest or
 * an Error with a message for the user. The functions share no mutable state, so they can be
 * called in any order. Encryption keys are decoded, trimmed, measured and encoded again; TLS
 * bounds are compared as numbers and yield empty text; the other checks return the accepted input
 * or a constant looked up for it.
 */
#include "render/validators.h"

#include <array>
#include <utility>

#include "gotext/parse_number.h"
#include "gotext/unicode.h"
#include "text/base64.h"

namespace zorvan::render {
namespace {

// Compared with size(), so it counts bytes: characters that take several bytes in UTF-8 use it up
// faster.
constexpr size_t kInstanceIDLimit = 63;
// Only quoted in the error message. IsVersionLabel does the matching by hand, so the two must be
// changed together.
constexpr std::string_view kVersionPattern = "^[a-z0-9]([a-z0-9-]*[a-z0-9])?$";

bool IsLowerAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The whole label matches kVersionPattern.
bool IsVersionLabel(std::string_view label) {
  // The empty test has to come first, because front() and back() are undefined on an empty view.
  if (label.empty() || !IsLowerAlphanumeric(label.front()) || !IsLowerAlphanumeric(label.back()))
    return false;
  for (char c : label) {
    if (!IsLowerAlphanumeric(c) && c != '-') return false;
  }
  return true;
}

// Parsing for 32 bits makes a number beyond the float range an error, so "1e50" is refused
// although a double could hold it.
Result<float> ParseFloat32(std::string_view text) {
  const gotext::Parsed<double> parsed = gotext::ParseFloat(text, 32);
  if (!parsed.ok()) return Error(gotext::NumErrorMessage("ParseFloat", text, parsed.error));
  return static_cast<float>(parsed.value);
}

}  // namespace

Result<std::string> validateEncryptionKey(std::string_view key, std::string_view name) {
  const std::optional<std::string> decoded = text::Base64Decode(key);
  if (!decoded) return Error("unable to decoded (base64) encrypted string: " + std::string(name));
  // A view into decoded, which therefore has to outlive it.
  const std::string_view trimmed = gotext::TrimSpace(*decoded);
  if (trimmed.size() != 16 && trimmed.size() != 24 && trimmed.size() != 32) {
    return Error("decoded " + std::string(name) +
                 " encryption key length has to be either 16 or 24 or 32, actual length is " +
                 std::to_string(trimmed.size()));
  }
  // A 16-byte key becomes 24 characters after the first pass and 32 after the second.
  return text::Base64Encode(text::Base64Encode(trimmed));
}

Result<std::string> validateTLSProtocols(std::string_view min, std::string_view max) {
  // With one bound open there is nothing to compare, and the other bound is not even parsed. The
  // same holds for "auto" below.
  if (min.empty() || max.empty()) return std::string();
  if (gotext::ToUpperText(min) == "AUTO" || gotext::ToUpperText(max) == "AUTO") return std::string();
  Result<float> min_value = ParseFloat32(min);
  if (!min_value) return min_value.error();
  Result<float> max_value = ParseFloat32(max);
  if (!max_value) return max_value.error();
  if (*min_value > *max_value) {
    return Error("tls protocol min value: " + std::string(min) + " is greater than max " + std::string(max));
  }
  return std::string();
}

Result<std::string> istioTLSProtocolVersion(std::string_view version) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kVersions = {{
      {"AUTO", "TLS_AUTO"},
      {"1.0", "TLSV1_0"},
      {"1.1", "TLSV1_1"},
      {"1.2", "TLSV1_2"},
      {"1.3", "TLSV1_3"},
  }};
  // Only the case is evened out. Blanks stay and numbers are not parsed, so " 1.2" and "1.20"
  // match no entry.
  const std::string upper = gotext::ToUpperText(version);
  for (const auto& [input, constant] : kVersions) {
    if (upper == input) return std::string(constant);
  }
  return Error("supported tls protocol are: auto, 1.0, 1.1, 1.2 and 1.3");
}

Result<std::string> validateInstanceID(std::string_view id) {
  if (id.empty()) return Error("please provide instanceID");
  if (id.size() > kInstanceIDLimit) {
    return Error("instanceID " + std::string(id) + " (" + std::to_string(id.size()) +
                 ") exceeds char lenght (" + std::to_string(kInstanceIDLimit) + ") limit");
  }
  return std::string(id);
}

Result<std::string> validateVersion(std::string_view label) {
  if (!IsVersionLabel(label)) {
    return Error("invalid version " + std::string(label) +
                 ", expected regex: " + std::string(kVersionPattern));
  }
  return std::string(label);
}

}  // namespace zorvan::render

/*
 * Keeps a list of secrets and replaces their occurrences in a text with a placeholder. Add drops
 * short and repeated entries and keeps the list sorted by length, an order Apply depends on; Apply
 * covers only secrets added before it runs.
 */
#include "cloud/secret_redaction.h"

#include <algorithm>

namespace zorvan::cloud {
namespace {
constexpr size_t kMinimumSecretLength = 8;
constexpr std::string_view kPlaceholder = "[REDACTED]";
}  // namespace

void SecretRedaction::Add(std::string_view secret) {
  if (secret.size() < kMinimumSecretLength) return;
  if (std::find(secrets_.begin(), secrets_.end(), secret) != secrets_.end()) return;
  secrets_.emplace_back(secret);
  // Longer secrets first, so that one holding another is replaced whole.
  std::stable_sort(secrets_.begin(), secrets_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretRedaction::Apply(std::string_view text) const {
  std::string out(text);
  for (const std::string& secret : secrets_) {
    std::string replaced;
    size_t from = 0;
    // A 10-character secret found at 4 copies characters 0 to 3, adds the placeholder and resumes
    // at 14.
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, from)) {
      replaced.append(out, from, at - from);
      replaced += kPlaceholder;
      from = at + secret.size();
    }
    // Stored secrets are never empty, so zero means no match.
    if (from == 0) continue;
    replaced.append(out, from, std::string::npos);
    out = std::move(replaced);
  }
  return out;
}

}  // namespace zorvan::cloud

/*
 * Turns the JSON text of a service-account key into credentials and a token configuration, without
 * any network request. Decoding and the type check are separate steps: buildTokenConfig returns
 * their reasons bare, while validateSAKey prefixes each with the step that failed. Results of
 * validateSAKey are kept in a map shared by all its callers.
 */
#include "cloud/service_account_key.h"

#include <mutex>
#include <unordered_map>

#include "cloud/json_record.h"
#include "cloud/platform_settings.h"
#include "text/quote.h"

namespace zorvan::cloud {

namespace {
constexpr std::string_view kServiceAccountType = "service_account";
}  // namespace

Result<credentialsFile> parseServiceAccount(std::string_view json) {
  credentialsFile file;
  // The entries point into file, so it has to stay in place until decoding is done.
  const JSONField fields[] = {
      {.key = "type", .text = &file.Type},
      {.key = "client_email", .text = &file.ClientEmail},
      {.key = "private_key_id", .text = &file.PrivateKeyID},
      {.key = "private_key", .text = &file.PrivateKey},
      {.key = "token_uri", .text = &file.TokenURL},
      {.key = "project_id", .text = &file.ProjectID},
      {.key = "client_secret", .text = &file.ClientSecret},
      {.key = "client_id", .text = &file.ClientID},
      {.key = "refresh_token", .text = &file.RefreshToken},
  };
  if (Status decoded = DecodeJSONRecord(json, "tmpl.credentialsFile", fields); !decoded)
    return decoded.error();
  return file;
}

namespace {

// Takes the credentials by value so that their strings can be moved out; a caller that still needs
// them passes a copy.
Result<TokenConfig> TokenConfigOf(credentialsFile file, std::string_view scope,
                                  std::string_view defaultTokenURL) {
  // The comparison is exact, so "Service_Account" is refused, and so is a key with no type, which
  // arrives here as an empty string.
  if (file.Type != kServiceAccountType) {
    return Error("unknown credential type: " + text::Quote(file.Type) + ", expected " +
                 text::Quote(kServiceAccountType));
  }
  TokenConfig config;
  config.Email = std::move(file.ClientEmail);
  config.PrivateKey = std::move(file.PrivateKey);
  config.PrivateKeyID = std::move(file.PrivateKeyID);
  config.TokenURL = file.TokenURL.empty() ? std::string(defaultTokenURL) : std::move(file.TokenURL);
  config.Scope = std::string(scope);
  return config;
}

Result<ValidatedKey> CheckKey(std::string_view json, std::string_view scope,
                              std::string_view defaultTokenURL) {
  Result<credentialsFile> file = parseServiceAccount(json);
  if (!file) return file.error().Wrap("unable to parse json key: ");
  // A copy is passed because the credentials themselves go into the result below.
  Result<TokenConfig> config = TokenConfigOf(*file, scope, defaultTokenURL);
  if (!config) return config.error().Wrap("invalid json key: ");
  return ValidatedKey{std::move(*file), std::move(*config)};
}

}  // namespace

Result<TokenConfig> buildTokenConfig(std::string_view json, std::string_view scope,
                                     std::string_view defaultTokenURL) {
  Result<credentialsFile> file = parseServiceAccount(json);
  if (!file) return file.error();
  return TokenConfigOf(std::move(*file), scope, defaultTokenURL);
}

Result<ValidatedKey> validateSAKey(std::string_view json) {
  return validateSAKey(json, settings::kFullAccessScope, settings::kDefaultTokenURL);
}

Result<ValidatedKey> validateSAKey(std::string_view json, std::string_view scope,
                                   std::string_view defaultTokenURL) {
  // The check depends on nothing but its arguments, and templates check the
  // same key once per environment: within one run each key is decoded once.
  static std::mutex mutex;
  static std::unordered_map<std::string, Result<ValidatedKey>> checked;
  std::string memoKey;
  memoKey.reserve(scope.size() + defaultTokenURL.size() + json.size() + 2);
  // The NUL separators keep the parts distinct: scope "ab" with URL "c" and scope "a" with URL
  // "bc" would otherwise share an entry.
  memoKey.append(scope).append(1, '\0').append(defaultTokenURL).append(1, '\0').append(json);
  // Held during the check as well, so threads asking for the same key at once decode it only once.
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = checked.find(memoKey);
  if (found == checked.end()) {
    // Failures are stored like successes, so a refused key gives the same reason again without
    // being decoded.
    found = checked.emplace(std::move(memoKey), CheckKey(json, scope, defaultTokenURL)).first;
  }
  // Returns a copy, made while the lock is still held.
  return found->second;
}

}  // namespace zorvan::cloud

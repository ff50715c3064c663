/*
 * Turns a service-account key, given as JSON text, into its encoded form or into an error text.
 * The free functions and the members of ServiceAccountLoaders mirror each other; the members take
 * their endpoints from the object, which lets a test point them at its own server. With strict
 * false a key is judged offline, and with strict true the account's IAM permissions are also asked
 * of the platform before the key comes back. loadServiceAccount and loadCassandraServiceAccount
 * have no strict parameter and no member form.
 */
#pragma once

#include <string>
#include <string_view>

#include "cloud/client_options.h"
#include "result/result.h"

namespace zorvan::cloud {

// The template functions that check a component's service-account key and
// return it Base64-encoded for its Secret. The parameters are those the
// templates pass, in the same order.
Result<std::string> loadServiceAccount(std::string_view displayName, std::string_view key);
// An error reads as it would from loadServiceAccount with the display name cassandra, without a
// "failed to validate" prefix.
Result<std::string> loadCassandraServiceAccount(std::string_view key);
// With strict true an empty projectID is an error, reported before any request is made.
Result<std::string> loadLoggerServiceAccount(std::string_view projectID, std::string_view key, bool strict);
Result<std::string> loadMetricsServiceAccount(std::string_view projectID, std::string_view key, bool strict);
// The text arguments share one type, so a swapped pair still compiles; keep the order projectID,
// contractProvider, org, env, key. The env lets a strict check go on to the environment when the
// project-level one fails with a status other than 403.
Result<std::string> loadRIDUServiceAccount(std::string_view projectID, std::string_view contractProvider,
                                           std::string_view org, std::string_view env, std::string_view key,
                                           bool strict);
// Has no env, so a strict check ends at the project level; its errors carry the same "ridu" prefix
// as those of loadRIDUServiceAccount.
Result<std::string> loadOrgScopedRIDUServiceAccount(std::string_view projectID,
                                                    std::string_view contractProvider, std::string_view org,
                                                    std::string_view key, bool strict);
Result<std::string> loadSynchronizerServiceAccount(std::string_view projectID,
                                                   std::string_view contractProvider, std::string_view org,
                                                   std::string_view env, std::string_view key, bool strict);
Result<std::string> loadConnectAgentServiceAccount(std::string_view projectID, std::string_view key,
                                                   bool strict);
Result<std::string> loadWatcherServiceAccount(std::string_view projectID, std::string_view key, bool strict);
Result<std::string> loadDiagnosticServiceAccount(std::string_view projectID, std::string_view key,
                                                 bool strict);

// The same loaders with the platform endpoints given (the functions above use
// DefaultClientOptions()).
class ServiceAccountLoaders {
 public:
  explicit ServiceAccountLoaders(ClientOptions options) : options_(std::move(options)) {}

  Result<std::string> loadLoggerServiceAccount(std::string_view projectID, std::string_view key,
                                               bool strict) const;
  Result<std::string> loadMetricsServiceAccount(std::string_view projectID, std::string_view key,
                                                bool strict) const;
  Result<std::string> loadRIDUServiceAccount(std::string_view projectID, std::string_view contractProvider,
                                             std::string_view org, std::string_view env, std::string_view key,
                                             bool strict) const;
  Result<std::string> loadOrgScopedRIDUServiceAccount(std::string_view projectID,
                                                      std::string_view contractProvider, std::string_view org,
                                                      std::string_view key, bool strict) const;
  Result<std::string> loadSynchronizerServiceAccount(std::string_view projectID,
                                                     std::string_view contractProvider, std::string_view org,
                                                     std::string_view env, std::string_view key,
                                                     bool strict) const;
  Result<std::string> loadConnectAgentServiceAccount(std::string_view projectID, std::string_view key,
                                                     bool strict) const;
  Result<std::string> loadWatcherServiceAccount(std::string_view projectID, std::string_view key,
                                                bool strict) const;
  Result<std::string> loadDiagnosticServiceAccount(std::string_view projectID, std::string_view key,
                                                   bool strict) const;

 private:
  // Not changed after construction, as every loader is const, so one object can serve many calls
  // with the same endpoints.
  ClientOptions options_;
};

}  // namespace zorvan::cloud

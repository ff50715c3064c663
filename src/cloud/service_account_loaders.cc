/*
 * Checks service-account keys and returns them as base64 text. The member loaders differ only in
 * the account and scope they hand to Load, which fills a client, runs the permission check and
 * encodes the key once that passes. The free functions with the same names forward to one shared
 * loader with default options. loadServiceAccount and loadCassandraServiceAccount check the key
 * offline instead and test no permissions. All routes end in EncodedKey, whose map they share.
 */
#include "cloud/service_account_loaders.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "cloud/service_account_key.h"
#include "cloud/validation_client.h"
#include "text/base64.h"

namespace zorvan::cloud {

namespace {

// A component's account: its name in messages, the permissions it needs
// (sent and compared in this order) and the loader's message.
struct Account {
  std::string_view displayName;
  // The views refer to string literals, so they stay valid for the whole run.
  std::vector<std::string_view> permissions;
  // Put directly in front of the check's reason, hence the closing colon and space.
  std::string_view failure;
};

// Where the permissions are tested.
struct Scope {
  // The empty defaults let a loader name just the project. Other loaders fill the fields by
  // position, and since all four have the same type, reordering them would swap values there
  // without a compile error.
  std::string_view projectID = {};
  std::string_view contractProvider = {};
  std::string_view org = {};
  std::string_view env = {};
};

const Account kLogger{"Logger", {"logging.logEntries.create"}, "failed to validate logger service account: "};
const Account kMetrics{"Metrics",
                       {"monitoring.metricDescriptors.create", "monitoring.metricDescriptors.get",
                        "monitoring.metricDescriptors.list", "monitoring.monitoredResourceDescriptors.get",
                        "monitoring.monitoredResourceDescriptors.list", "monitoring.timeSeries.create"},
                       "failed to validate metrics service account: "};
// Serves both the environment-scoped and the organization-scoped loader; only the scope they pass
// differs.
const Account kRIDU{
    "RIDU", {"zorvan.environments.getDataLocation"}, "failed to validate ridu service account: "};
const Account kSynchronizer{"Synchronizer",
                            {"zorvan.environments.get", "zorvan.environments.manageRuntime"},
                            "failed to validate synchronizer service account: "};
const Account kConnectAgent{"ConnectAgent",
                            {"zorvanconnect.endpoints.connect"},
                            "failed to validate connect agent service account: "};
// The last permission is the one that getOrg's error hint tells the user to check.
const Account kWatcher{"Zorvan Watcher",
                       {"zorvan.canaryevaluations.create", "zorvan.canaryevaluations.get",
                        "zorvan.ingressconfigs.get", "zorvan.instances.reportStatus", "zorvan.operations.get",
                        "zorvan.operations.list", "zorvan.organizations.get"},
                       "failed to validate watcher service account: "};
const Account kDiagnostic{
    "Zorvan Diagnostic Collector",
    {"storage.buckets.create", "storage.buckets.list", "storage.objects.create", "storage.objects.list"},
    "failed to validate diagnostic collector service account: "};

// The Secret's text of a key. Templates encode the same key once per
// environment, so within one run each key is encoded once.
struct TextHash {
  using is_transparent = void;
  // With is_transparent and std::equal_to<>, find can take a string_view without first building a
  // std::string. Stored strings are hashed through the same view, so equal texts get equal hashes.
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Looks the key up by its full text and encodes it on a miss. The lock covers lookup, encoding and
// insertion, so threads with the same key encode it once, and the returned copy is made before the
// lock is released.
std::string EncodedKey(std::string_view key) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> encoded;
  const std::lock_guard<std::mutex> lock(mutex);
  auto found = encoded.find(key);
  if (found == encoded.end()) found = encoded.emplace(key, text::Base64Encode(key)).first;
  return found->second;
}

// Built on the first call, and only once even when threads race for it. The default options are
// therefore read a single time and serve every later call.
const ServiceAccountLoaders& DefaultLoaders() {
  static const ServiceAccountLoaders loaders(DefaultClientOptions());
  return loaders;
}

// Runs the permission check for one account and scope. The strict flag is passed on to the client,
// which applies it.
Result<std::string> Load(const ClientOptions& options, const Account& account, const Scope& scope,
                         std::string_view key, bool strict) {
  // A new client for each call keeps one account's configuration out of the next check.
  validationClient client;
  client.options = options;
  client.config.ProjectID = scope.projectID;
  client.config.ContractProvider = scope.contractProvider;
  client.config.Org = scope.org;
  client.config.Env = scope.env;
  client.config.ServiceAccountJSON = key;
  client.config.ServiceAccountName = account.displayName;
  // Copies the permissions in the order listed, which is also the order they are sent and compared
  // in.
  client.config.Permissions.assign(account.permissions.begin(), account.permissions.end());
  client.config.Strict = strict;
  // Encoding waits for the check to pass, so a refused key never reaches EncodedKey. A logger
  // failure reads "failed to validate logger service account: " followed by the reason.
  if (Status checked = client.validateSAPermissions(); !checked) return checked.error().Wrap(account.failure);
  return EncodedKey(key);
}

}  // namespace

// Only the project is set; contract provider, organization and environment stay empty.
Result<std::string> ServiceAccountLoaders::loadLoggerServiceAccount(std::string_view projectID,
                                                                    std::string_view key, bool strict) const {
  return Load(options_, kLogger, {.projectID = projectID}, key, strict);
}

// Differs from the logger loader only in the account, which asks for six permissions instead of
// one.
Result<std::string> ServiceAccountLoaders::loadMetricsServiceAccount(std::string_view projectID,
                                                                     std::string_view key,
                                                                     bool strict) const {
  return Load(options_, kMetrics, {.projectID = projectID}, key, strict);
}

// The braces fill Scope by position, so their order has to follow its field order.
Result<std::string> ServiceAccountLoaders::loadRIDUServiceAccount(std::string_view projectID,
                                                                  std::string_view contractProvider,
                                                                  std::string_view org, std::string_view env,
                                                                  std::string_view key, bool strict) const {
  return Load(options_, kRIDU, {projectID, contractProvider, org, env}, key, strict);
}

// Uses the same account and message as loadRIDUServiceAccount, but leaves the environment empty.
Result<std::string> ServiceAccountLoaders::loadOrgScopedRIDUServiceAccount(std::string_view projectID,
                                                                           std::string_view contractProvider,
                                                                           std::string_view org,
                                                                           std::string_view key,
                                                                           bool strict) const {
  return Load(options_, kRIDU, {projectID, contractProvider, org, {}}, key, strict);
}

// Takes a full scope like loadRIDUServiceAccount, with an account that needs two environment
// permissions.
Result<std::string> ServiceAccountLoaders::loadSynchronizerServiceAccount(
    std::string_view projectID, std::string_view contractProvider, std::string_view org, std::string_view env,
    std::string_view key, bool strict) const {
  return Load(options_, kSynchronizer, {projectID, contractProvider, org, env}, key, strict);
}

Result<std::string> ServiceAccountLoaders::loadConnectAgentServiceAccount(std::string_view projectID,
                                                                          std::string_view key,
                                                                          bool strict) const {
  return Load(options_, kConnectAgent, {.projectID = projectID}, key, strict);
}

// The scope names just the project, even though the watcher's permissions concern organizations,
// instances and operations.
Result<std::string> ServiceAccountLoaders::loadWatcherServiceAccount(std::string_view projectID,
                                                                     std::string_view key,
                                                                     bool strict) const {
  return Load(options_, kWatcher, {.projectID = projectID}, key, strict);
}

Result<std::string> ServiceAccountLoaders::loadDiagnosticServiceAccount(std::string_view projectID,
                                                                        std::string_view key,
                                                                        bool strict) const {
  return Load(options_, kDiagnostic, {.projectID = projectID}, key, strict);
}

// An offline check: the key has to decode and be of type "service_account", but its private key is
// not parsed. The display name only serves the message, so "Logger" gives "Logger service account
// json key is invalid: " after the marker.
Result<std::string> loadServiceAccount(std::string_view displayName, std::string_view key) {
  Result<ValidatedKey> checked = validateSAKey(key);
  if (!checked) {
    return checked.error().Wrap(std::string(kMessageMarker) + std::string(displayName) +
                                " service account json key is invalid: ");
  }
  // Encodes the text as it was passed in, not the decoded record, so fields the check ignores are
  // kept.
  return EncodedKey(key);
}

// The same offline check as loadServiceAccount, with a fixed lower-case name in the message.
Result<std::string> loadCassandraServiceAccount(std::string_view key) {
  Result<ValidatedKey> checked = validateSAKey(key);
  if (!checked) {
    return checked.error().Wrap(std::string(kMessageMarker) +
                                "cassandra service account json key is invalid: ");
  }
  return EncodedKey(key);
}

// Like the other free functions below, goes through the shared default loader; code that needs its
// own client options has to build a ServiceAccountLoaders.
Result<std::string> loadLoggerServiceAccount(std::string_view projectID, std::string_view key, bool strict) {
  return DefaultLoaders().loadLoggerServiceAccount(projectID, key, strict);
}

Result<std::string> loadMetricsServiceAccount(std::string_view projectID, std::string_view key, bool strict) {
  return DefaultLoaders().loadMetricsServiceAccount(projectID, key, strict);
}

// The first five parameters are all string views, so arguments in the wrong order would still
// compile; the order matches the member function.
Result<std::string> loadRIDUServiceAccount(std::string_view projectID, std::string_view contractProvider,
                                           std::string_view org, std::string_view env, std::string_view key,
                                           bool strict) {
  return DefaultLoaders().loadRIDUServiceAccount(projectID, contractProvider, org, env, key, strict);
}

// One argument shorter than loadRIDUServiceAccount: the key directly follows the organization.
Result<std::string> loadOrgScopedRIDUServiceAccount(std::string_view projectID,
                                                    std::string_view contractProvider, std::string_view org,
                                                    std::string_view key, bool strict) {
  return DefaultLoaders().loadOrgScopedRIDUServiceAccount(projectID, contractProvider, org, key, strict);
}

Result<std::string> loadSynchronizerServiceAccount(std::string_view projectID,
                                                   std::string_view contractProvider, std::string_view org,
                                                   std::string_view env, std::string_view key, bool strict) {
  return DefaultLoaders().loadSynchronizerServiceAccount(projectID, contractProvider, org, env, key, strict);
}

Result<std::string> loadConnectAgentServiceAccount(std::string_view projectID, std::string_view key,
                                                   bool strict) {
  return DefaultLoaders().loadConnectAgentServiceAccount(projectID, key, strict);
}

Result<std::string> loadWatcherServiceAccount(std::string_view projectID, std::string_view key, bool strict) {
  return DefaultLoaders().loadWatcherServiceAccount(projectID, key, strict);
}

// Takes project and key in the same order as the other loaders that need only a project.
Result<std::string> loadDiagnosticServiceAccount(std::string_view projectID, std::string_view key,
                                                 bool strict) {
  return DefaultLoaders().loadDiagnosticServiceAccount(projectID, key, strict);
}

}  // namespace zorvan::cloud

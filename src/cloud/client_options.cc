/*
 * Supplies client options from the platform settings unless a replacement has been stored.
 */
#include "cloud/client_options.h"

#include <optional>

#include "cloud/platform_settings.h"

namespace zorvan::cloud {
namespace {

// Keeping the static inside a function means it is constructed by first use, even from another
// file's static initializer.
std::optional<ClientOptions>& Replacement() {
  static std::optional<ClientOptions> replacement;
  return replacement;
}

ClientOptions BuildSettings() {
  ClientOptions options;
  options.ManagementHost = settings::kManagementHost;
  options.ManagementStagingHost = settings::kManagementStagingHost;
  options.ManagementAutopushHost = settings::kManagementAutopushHost;
  options.ResourceManagerHost = settings::kResourceManagerHost;
  options.ResourceManagerStagingHost = settings::kResourceManagerStagingHost;
  options.Scope = settings::kFullAccessScope;
  options.DefaultTokenURL = settings::kDefaultTokenURL;
  options.DocumentationURL = settings::kServiceAccountDocsURL;
  return options;
}

}  // namespace

ClientOptions DefaultClientOptions() {
  // The caller gets a copy, so a later replacement does not reach options already handed out.
  if (Replacement()) return *Replacement();
  return BuildSettings();
}

void ReplaceDefaultClientOptions(ClientOptions options) {
  // The replacement is used whole; fields left unset in it are not filled in from the settings.
  Replacement() = std::move(options);
}

}  // namespace zorvan::cloud

#include "cloud/client_options.h"

#include "cloud/platform_settings.h"

namespace zorvan::cloud {

ClientOptions DefaultClientOptions() {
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

}  // namespace zorvan::cloud

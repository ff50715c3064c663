/*
 * Gives the platform's hosts, scope and URLs their values from preprocessor macros, which have to
 * be defined when this is compiled; other code reads them through the extern declarations, so
 * changing one means rebuilding.
 */
#include "cloud/platform_settings.h"

namespace zorvan::cloud::settings {

const std::string_view kManagementHost = ZORVAN_MANAGEMENT_HOST;
const std::string_view kManagementStagingHost = ZORVAN_MANAGEMENT_STAGING_HOST;
const std::string_view kManagementAutopushHost = ZORVAN_MANAGEMENT_AUTOPUSH_HOST;
const std::string_view kResourceManagerHost = ZORVAN_RESOURCE_MANAGER_HOST;
const std::string_view kResourceManagerStagingHost = ZORVAN_RESOURCE_MANAGER_STAGING_HOST;
const std::string_view kFullAccessScope = ZORVAN_FULL_ACCESS_SCOPE;
const std::string_view kDefaultTokenURL = ZORVAN_DEFAULT_TOKEN_URL;
const std::string_view kServiceAccountDocsURL = ZORVAN_SERVICE_ACCOUNT_DOCS_URL;

}  // namespace zorvan::cloud::settings

#pragma once

#include <string_view>

namespace zorvan::cloud::settings {

// Build settings of the Cumora platform (see src/cloud/CMakeLists.txt for the
// cache variables that set them).
extern const std::string_view kManagementHost;
extern const std::string_view kManagementStagingHost;
extern const std::string_view kManagementAutopushHost;
extern const std::string_view kResourceManagerHost;
extern const std::string_view kResourceManagerStagingHost;
extern const std::string_view kFullAccessScope;
extern const std::string_view kDefaultTokenURL;
extern const std::string_view kServiceAccountDocsURL;

}  // namespace zorvan::cloud::settings

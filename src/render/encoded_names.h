#pragma once

#include <string>
#include <string_view>

namespace zorvan::render {

// First 7 lower-case hexadecimal digits of the SHA-256 digest of the text.
std::string shortSha(std::string_view text);

// The names under which the operators' resources of an organization, or of
// one of its environments, exist in the cluster: cut to 15 bytes per name,
// made unique by a short hash of the whole names.
std::string OrgScopeEncodedName(std::string_view org);
std::string EnvScopeEncodedName(std::string_view org, std::string_view env);

}  // namespace zorvan::render

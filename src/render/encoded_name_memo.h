#pragma once

#include <string_view>

#include "template/value.h"

namespace zorvan::render {

// The encoded names as template values, each computed once per run:
// templates ask for the same environment's name in many files, and a name
// depends on nothing but its arguments.
text_template::Value RememberedOrgScopeEncodedName(std::string_view org);
text_template::Value RememberedEnvScopeEncodedName(std::string_view org, std::string_view env);

}  // namespace zorvan::render

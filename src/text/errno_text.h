#pragma once

#include <string>

namespace zorvan::text {

// An errno value as lower-case text ("broken pipe", "permission denied").
std::string ErrnoText(int error_number);

}  // namespace zorvan::text

#pragma once

#include <string>
#include <string_view>

namespace zorvan::demo {

// The differences between two texts in the unified format of `diff -u`
// (three lines of context, "--- from" and "+++ to" headers without times);
// empty when the texts are equal.
std::string UnifiedDiff(std::string_view from_name, std::string_view to_name, std::string_view before,
                        std::string_view after);

}  // namespace zorvan::demo

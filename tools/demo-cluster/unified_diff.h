#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvan::demo {

// The differences between two texts in the unified format of `diff -u`
// (three lines of context, "--- from" and "+++ to" headers without times);
// empty when the texts are equal.
// The lines of text, each with its line feed (the last may have none).
std::vector<std::string_view> LinesWithFeeds(std::string_view text);

std::string UnifiedDiff(std::string_view from_name, std::string_view to_name, std::string_view before,
                        std::string_view after);

}  // namespace zorvan::demo

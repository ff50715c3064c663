#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::docs {

inline constexpr std::string_view kReferenceBegin = "<!-- overrides-reference: begin -->\n";
inline constexpr std::string_view kReferenceEnd = "<!-- overrides-reference: end -->\n";

// What stands between the two marker lines of the document.
Result<std::string> ReferenceSection(std::string_view document);

// The document with the text between the marker lines replaced.
Result<std::string> ReplaceReferenceSection(std::string_view document, std::string_view section);

}  // namespace zorvan::docs

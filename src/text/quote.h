#pragma once

#include <string>
#include <string_view>

namespace zorvan::text {

// The text in double quotes, with backslash escapes for quotes, backslashes,
// control and other non-printable characters, and \x escapes for bytes that
// are not UTF-8: the %q form of the system's messages.
std::string Quote(std::string_view text);

// True when Quote's text could instead be written between back quotes
// unchanged (no back quote, no control character other than tab, valid UTF-8).
bool CanBackquote(std::string_view text);

}  // namespace zorvan::text

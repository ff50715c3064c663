#pragma once

#include <string>
#include <string_view>

namespace zorvan::cloud {

// The text as one segment of a URL path: characters that would end the
// segment, start a query or fragment, or be read as an escape are
// percent-encoded, and so are the dots of a "." or ".." segment. Names made
// of letters, digits, "-", "_", "." and "~" come out unchanged.
std::string PathSegment(std::string_view text);

}  // namespace zorvan::cloud

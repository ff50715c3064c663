#pragma once

// Durations in the reference language's notation: a possibly signed sequence
// of decimal numbers, each with an optional fraction and a unit ("300ms",
// "-1.5h", "2h45m"); units ns, us (or µs, μs), ms, s, m, h.

#include <cstdint>
#include <string>
#include <string_view>

namespace gotext {

struct ParsedDuration {
  int64_t nanoseconds = 0;
  // The reference's message when the text is no duration
  // ("time: invalid duration \"abc\""); empty on success.
  std::string error;
  bool ok() const { return error.empty(); }
};

ParsedDuration ParseDuration(std::string_view text);

}  // namespace gotext

#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace zorvan::log {

// The standard logger: writes the message and one line feed to standard error
// as one whole line, whatever the debug switch.
void Logger(std::string_view message);

// The process-wide debug switch; handlers only ever turn it on.
extern bool DebugEnabled;

// The process-wide quiet switch (--quiet): progress texts are left out.
extern bool QuietEnabled;

// A progress text ("Parsing file: ...\n"), written whole to standard error
// as it is, unless the quiet switch is on. Warnings and errors never go
// through here.
void Progress(std::string_view text);

// "DEBUG <base name of file>:<line>  - <message>".
std::string FormatMessage(std::string_view level, const char* file, int line, std::string_view message);

namespace detail {
inline void AppendPart(std::string& out, std::string_view part) {
  out += part;
}
inline void AppendPart(std::string& out, char part) {
  out += part;
}
template <typename Number>
requires std::is_arithmetic_v<Number>
void AppendPart(std::string& out, Number part) {
  out += std::to_string(part);
}
void WriteDebug(const char* file, int line, std::string_view message);
}  // namespace detail

// Debug line: Debug("Processing template file: ", path);
// The parts are joined only when the switch is on; the location is the
// caller's.
template <typename... Parts>
struct Debug {
  explicit Debug(const Parts&... parts, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!DebugEnabled) return;
    std::string message;
    (detail::AppendPart(message, parts), ...);
    detail::WriteDebug(file, line, message);
  }
};
template <typename... Parts>
Debug(const Parts&...) -> Debug<Parts...>;

}  // namespace zorvan::log

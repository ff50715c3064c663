/*
 * Builds each log line in memory and hands it to WriteStderr in one call. Debug text goes from
 * WriteDebug through FormatMessage to Logger. Logger and Progress share one mutex, so texts from
 * different threads do not mix; the two switches are read outside it.
 */
#include "log/logger.h"

#include <mutex>

#include "log/output.h"

namespace zorvan::log {

bool DebugEnabled = false;
bool QuietEnabled = false;

namespace {
// Built on first use, so even a static initializer in another file can log.
std::mutex& LoggerLock() {
  static std::mutex lock;
  return lock;
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}
}  // namespace

void Logger(std::string_view message) {
  std::string line;
  line.reserve(message.size() + 1);
  line += message;
  line += '\n';
  std::lock_guard guard(LoggerLock());
  WriteStderr(line);
}

void Progress(std::string_view text) {
  if (QuietEnabled) return;
  std::lock_guard guard(LoggerLock());
  WriteStderr(text);
}

std::string FormatMessage(std::string_view level, const char* file, int line, std::string_view message) {
  std::string_view location = "???";
  if (file != nullptr && *file != '\0') {
    location = BaseName(file);
  } else {
    line = 0;
  }
  std::string out;
  out.reserve(level.size() + location.size() + message.size() + 16);
  out += level;
  out += ' ';
  out += location;
  out += ':';
  out += std::to_string(line);
  out += "  - ";
  out += message;
  return out;
}

namespace detail {
void WriteDebug(const char* file, int line, std::string_view message) {
  Logger(FormatMessage("DEBUG", file, line, message));
}
}  // namespace detail

}  // namespace zorvan::log

#include "render/file_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace zorvan::render {
namespace {

Error SystemCallError(std::string_view operation, std::string_view path, int error_number) {
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += ErrnoText(error_number);
  return Error(std::move(message));
}

}  // namespace

std::string ErrnoText(int error_number) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling buffer.
  std::string text = strerror_r(error_number, buffer, sizeof buffer);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemCallError("open", path, errno);
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return SystemCallError("read", path, error_number);
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace zorvan::render

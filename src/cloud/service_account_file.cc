#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cloud/validation_client.h"
#include "text/quote.h"

namespace zorvan::cloud {
namespace {

// "open /path: no such file or directory", as users know the reason.
std::string SystemReason(std::string_view operation, std::string_view path, int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return std::string(operation) + " " + std::string(path) + ": " + reason;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error(SystemReason("open", path, errno));
  std::string content;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof(buffer));
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Error(SystemReason("read", path, error));
    }
    content.append(buffer, static_cast<size_t>(count));
  }
  ::close(fd);
  return content;
}

}  // namespace

Status loadServiceAccountFile(validationClient& client, std::string_view path) {
  Result<std::string> content = ReadWholeFile(std::string(path));
  if (!content) return content.error().Wrap("could not read file " + text::Quote(path) + ": ");
  client.config.ServiceAccountJSON = std::move(*content);
  return Ok();
}

}  // namespace zorvan::cloud

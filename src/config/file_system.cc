#include "config/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zorvan::config {
namespace {

Error PathError(std::string_view operation, std::string_view path, int error) {
  std::string reason = std::strerror(error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z')
    reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += reason;
  return Error(std::move(message));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> ReadWholeFile(std::string_view path) {
  const std::string name(path);
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PathError("open", path, errno);
  FileDescriptor file(fd);

  // Read straight into the result, sized from the file's status. A regular
  // file of known size that yields less than was asked for has ended: no
  // read to learn it (files of /proc report no size and come in pieces).
  std::string content;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const size_t expected = regular && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  content.resize(expected + 1 > 4096 ? expected + 1 : 4096);
  size_t length = 0;
  for (;;) {
    if (length == content.size()) content.resize(content.size() * 2);
    const size_t wanted = content.size() - length;
    const ssize_t count = ::read(fd, content.data() + length, wanted);
    if (count < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (count == 0) break;
    length += static_cast<size_t>(count);
    if (expected > 0 && static_cast<size_t>(count) < wanted) break;
  }
  content.resize(length);
  return content;
}

namespace {

std::string SizeText(size_t bytes) {
  if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % (size_t{1} << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> ReadInputFile(std::string_view path, size_t max_bytes) {
  const std::string name(path);
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PathError("open", path, errno);
  FileDescriptor file(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) return PathError("stat", path, errno);
  if (!S_ISREG(info.st_mode)) return Error("open " + name + ": not a regular file");
  const auto tooLarge = [&] {
    return Error("read " + name + ": file is larger than the limit of " + SizeText(max_bytes));
  };
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return tooLarge();

  // One byte past the size seen, to notice a file that grew since.
  std::string content(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t length = 0;
  for (;;) {
    if (length == content.size()) {
      if (length > max_bytes) return tooLarge();
      content.resize(std::min(content.size() * 2, max_bytes + 1));
    }
    const ssize_t count = ::read(fd, content.data() + length, content.size() - length);
    if (count < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (count == 0) break;
    length += static_cast<size_t>(count);
  }
  if (length > max_bytes) return tooLarge();
  content.resize(length);
  return content;
}

Status CheckExists(std::string_view path) {
  const std::string name(path);
  struct stat info;
  if (::stat(name.c_str(), &info) != 0) return PathError("stat", path, errno);
  return Ok();
}

}  // namespace zorvan::config

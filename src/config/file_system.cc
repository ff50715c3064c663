/*
 * Reads whole regular files into memory and reports a failed system call with the operation, the
 * path and the error text. One reader enforces a byte limit and returns a string; the other has no
 * limit, returns a shared buffer and refuses a file that changes during the read. Both check the
 * file type on the open descriptor, not the path, so the answer concerns the very file being read.
 */
#include "config/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "text/errno_text.h"

namespace zorvan::config {
namespace {

// The error code comes in by value, so building the message cannot disturb it by changing errno.
Error PathError(std::string_view operation, std::string_view path, int error) {
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += text::ErrnoText(error);
  return Error(std::move(message));
}

// Closes the descriptor on every return path; copying is deleted because two owners would close it
// twice.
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

namespace {

std::string SizeText(size_t bytes) {
  // Picks the largest unit that divides evenly, so nothing is rounded: 2048 gives "2 KiB", 1536
  // stays "1536 bytes".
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
  // Refuses early, before allocating; the check in the loop covers files that grow afterwards.
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return tooLarge();

  // One byte past the size seen, to notice a file that grew since.
  std::string content(static_cast<size_t>(info.st_size) + 1, '\0');
  size_t length = 0;
  for (;;) {
    if (length == content.size()) {
      if (length > max_bytes) return tooLarge();
      // Growth stops one byte past the limit, enough to tell a file at the limit from one above
      // it. With a limit of 10 and a size of 4 the buffer goes 5, 10, 11, and filling all 11 is an
      // error.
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

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Memory for `capacity` bytes, left as the allocator gives it: pages are
// touched first by the read that fills them.
char* AllocateUnfilled(size_t capacity) {
  if (capacity < kHugePage) return static_cast<char*>(std::malloc(capacity));
  // aligned_alloc wants a multiple of the alignment, so 3 MiB becomes 4 MiB. Either branch returns
  // memory that std::free accepts.
  capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, capacity);
  // Fewer page faults where the kernel has huge pages; nothing lost where not.
  if (memory != nullptr) ::madvise(memory, capacity, MADV_HUGEPAGE);
  return static_cast<char*>(memory);
}

bool SameVersion(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

Error ChangedWhileRead(std::string_view path) {
  return Error("read " + std::string(path) + ": file changed while being read");
}

}  // namespace

// Reads from the descriptor's current offset and leaves it open for the caller to close. The stat
// result must be taken before reading, as it is the baseline for noticing changes.
Result<FileText> ReadOpenFile(int fd, const struct stat& before, std::string_view path) {
  // One byte past the size seen tells a file that grew; a file of size 0
  // (as /proc reports) is read to its end.
  const size_t expected = static_cast<size_t>(before.st_size);
  size_t capacity = expected + 1;
  std::unique_ptr<char, decltype(&std::free)> buffer(AllocateUnfilled(capacity), &std::free);
  if (buffer == nullptr) return PathError("read", path, ENOMEM);
  size_t length = 0;
  for (;;) {
    if (length == capacity) {
      // For a known size, a full buffer proves growth: 100 bytes expected means 101 allocated, and
      // the last one was filled.
      if (expected > 0) return ChangedWhileRead(path);
      // If realloc fails, the old block is intact and the buffer still frees it. If it succeeds,
      // the old pointer is dead and has to be released, not freed, before the new one is stored.
      char* larger = static_cast<char*>(std::realloc(buffer.get(), capacity * 2));
      if (larger == nullptr) return PathError("read", path, ENOMEM);
      static_cast<void>(buffer.release());
      buffer.reset(larger);
      capacity *= 2;
    }
    const size_t wanted = capacity - length;
    const ssize_t count = ::read(fd, buffer.get() + length, wanted);
    if (count < 0) {
      if (errno == EINTR) continue;
      return PathError("read", path, errno);
    }
    if (count == 0) break;
    length += static_cast<size_t>(count);
    // A regular file that yields less than asked for has ended.
    if (expected > 0 && length >= expected && static_cast<size_t>(count) < wanted) break;
  }
  struct stat after;
  if (::fstat(fd, &after) != 0) return PathError("stat", path, errno);
  // The length test catches a file that came up short; it is skipped for size 0, where no length
  // was promised.
  if ((expected > 0 && length != expected) || !SameVersion(before, after)) return ChangedWhileRead(path);
  // Nothing terminates the text, so the length must travel with it.
  return FileText{std::shared_ptr<const char>(buffer.release(), &std::free), length};
}

Result<FileText> ReadLargeFile(std::string_view path) {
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
  // Tested before the general check so that a directory gets the system's own error text.
  if (S_ISDIR(info.st_mode)) return PathError("read", path, EISDIR);
  if (!S_ISREG(info.st_mode)) return Error("open " + name + ": not a regular file");
  return ReadOpenFile(fd, info, path);
}

Status CheckExists(std::string_view path) {
  const std::string name(path);
  struct stat info;
  // stat follows symbolic links, so a dangling link is an error, while a directory passes.
  if (::stat(name.c_str(), &info) != 0) return PathError("stat", path, errno);
  return Ok();
}

}  // namespace zorvan::config

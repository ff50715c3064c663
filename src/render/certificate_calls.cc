#include "render/certificate_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "render/template_files.h"

namespace zorvan::render {
namespace {

// Both functions that make certificates begin with this name, both that
// may keep them with the other.
constexpr std::string_view kMakingName = "generateSelfSigned";
constexpr std::string_view kKeepingName = "keepSelfSigned";
// Templates that make keys are small; a large file is left to the rendering.
constexpr off_t kLargestScanned = off_t{1} << 20;

size_t Occurrences(std::string_view text, std::string_view name) {
  size_t count = 0;
  for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) ++count;
  return count;
}

size_t CountInFile(const std::string& path, bool keepingCallsMake) {
  // Not blocking: a FIFO in place of a template must not stall the guess.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  std::string text;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kLargestScanned) {
    text.resize(static_cast<size_t>(info.st_size));
    size_t length = 0;
    while (length < text.size()) {
      const ssize_t count = ::read(fd, text.data() + length, text.size() - length);
      if (count <= 0) break;
      length += static_cast<size_t>(count);
    }
    text.resize(length);
  }
  ::close(fd);
  return Occurrences(text, kMakingName) + (keepingCallsMake ? Occurrences(text, kKeepingName) : 0);
}

}  // namespace

size_t CountCertificateCalls(const std::vector<std::string>& paths, std::string_view base_directory,
                             bool keepingCallsMake) {
  size_t calls = 0;
  for (const std::string& path : paths)
    calls += CountInFile(ResolvePath(path, base_directory), keepingCallsMake);
  return calls;
}

}  // namespace zorvan::render

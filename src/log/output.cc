/*
 * Repeats write or writev until a text is out in full, since either may take only part of it or be
 * interrupted by a signal. WriteAll sends one text and tells only success or failure;
 * WriteAllPieces gathers many and returns the errno, which PrintStdout turns into a message.
 */
#include "log/output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "text/errno_text.h"

namespace zorvan::log {
namespace {

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      // Interrupted before any byte was taken, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

int WriteAllPieces(int fd, std::span<const std::string_view> pieces) {
  // writev refuses more than IOV_MAX entries; the 1024 bounds the stack space.
  iovec batch[std::min(IOV_MAX, 1024)];
  size_t next = 0;   // the first piece not yet in a batch
  size_t count = 0;  // the entries of batch still to write
  size_t first = 0;  // the first of them
  for (;;) {
    if (first == count) {
      first = count = 0;
      for (; next < pieces.size() && count < std::size(batch); ++next) {
        // Empty pieces take no entry, so a count of 0 below means nothing is left.
        if (pieces[next].empty()) continue;
        batch[count++] = iovec{const_cast<char*>(pieces[next].data()), pieces[next].size()};
      }
      if (count == 0) return 0;
    }
    const ssize_t written = ::writev(fd, batch + first, static_cast<int>(count - first));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Step over what was written; a partial write leaves an entry cut.
    size_t left = static_cast<size_t>(written);
    while (first < count && left >= batch[first].iov_len) left -= batch[first++].iov_len;
    // With entries of 5 and 4 bytes and 7 written, the first is passed and the second resumes 2
    // bytes in, with 2 to go.
    if (left > 0) {
      batch[first].iov_base = static_cast<char*>(batch[first].iov_base) + left;
      batch[first].iov_len -= left;
    }
  }
}

bool WriteStdout(std::span<const std::string_view> pieces) {
  return WriteAllPieces(STDOUT_FILENO, pieces) == 0;
}

bool WriteStdout(std::string_view text) {
  return WriteAll(STDOUT_FILENO, text);
}

Status PrintStdout(std::span<const std::string_view> pieces) {
  const int error = WriteAllPieces(STDOUT_FILENO, pieces);
  if (error != 0) return Error("unable to write output: " + text::ErrnoText(error));
  return Ok();
}

Status PrintStdout(std::string_view text) {
  return PrintStdout(std::span<const std::string_view>(&text, 1));
}

bool WriteStderr(std::string_view text) {
  return WriteAll(STDERR_FILENO, text);
}

}  // namespace zorvan::log

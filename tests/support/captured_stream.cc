/*
 * Points a descriptor at a temporary file with dup2 and keeps a duplicate of the original for
 * Restore. Finish and FinishSize restore first and then look at the file, which stays open until
 * the destructor, so either may be called again. A value of -1 in saved_ or file_ means there is
 * nothing to restore or read.
 */
#include "support/captured_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zorvan::test_support {
namespace {

int UnlinkedTemporaryFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvan-capture-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    ADD_FAILURE() << "mkstemp failed for " << pattern;
    return -1;
  }
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

CapturedStream::CapturedStream(int fd) : fd_(fd) {
  // Text buffered earlier must go to the original target, not into the capture.
  std::fflush(fd == 1 ? stdout : stderr);
  file_ = UnlinkedTemporaryFile();
  if (file_ < 0) return;
  saved_ = ::dup(fd_);
  ::dup2(file_, fd_);
}

CapturedStream::~CapturedStream() {
  Restore();
  if (file_ >= 0) ::close(file_);
}

void CapturedStream::Restore() {
  if (saved_ < 0) return;
  // Flushed while the descriptor still points at the file, or buffered text would escape the
  // capture.
  std::fflush(fd_ == 1 ? stdout : stderr);
  ::dup2(saved_, fd_);
  ::close(saved_);
  saved_ = -1;
}

std::string CapturedStream::Finish() {
  Restore();
  std::string text;
  if (file_ < 0) return text;
  char buffer[1 << 16];
  off_t offset = 0;
  // pread takes its own offset, as the writes left the shared file position at the end.
  for (ssize_t n; (n = ::pread(file_, buffer, sizeof buffer, offset)) > 0; offset += n) {
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

size_t CapturedStream::FinishSize() {
  Restore();
  struct stat info;
  return file_ >= 0 && ::fstat(file_, &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
}

CapturedOutput::CapturedOutput() : out_(1), err_(2) {}

CapturedOutput::Texts CapturedOutput::Finish() {
  return {out_.Finish(), err_.Finish()};
}

}  // namespace zorvan::test_support

/*
 * Swaps descriptors 1 and 2 for temporary files in the constructor and puts the saved ones back in
 * Finish, which then reads the files.
 */
#include "cloud/test_output_capture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace zorvan::cloud::test_support {
namespace {

int TemporaryFile() {
  char path[] = "/tmp/zorvan-cloud-test-output-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  // The open descriptor keeps the file alive, so closing it also frees the space.
  unlink(path);
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

}  // namespace

CapturedOutput::CapturedOutput() {
  // Writes out older buffered text first; otherwise it would land in the capture.
  std::fflush(stdout);
  std::fflush(stderr);
  outFile_ = TemporaryFile();
  errFile_ = TemporaryFile();
  savedOut_ = dup(1);
  savedErr_ = dup(2);
  dup2(outFile_, 1);
  dup2(errFile_, 2);
}

CapturedOutput::~CapturedOutput() {
  Finish();
}

CapturedOutput::Texts CapturedOutput::Finish() {
  // A second call, such as the destructor's, restores nothing and returns empty texts.
  if (savedOut_ < 0) return {};
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut_, 1);
  dup2(savedErr_, 2);
  close(savedOut_);
  close(savedErr_);
  savedOut_ = savedErr_ = -1;
  Texts texts{ReadAll(outFile_), ReadAll(errFile_)};
  close(outFile_);
  close(errFile_);
  return texts;
}

}  // namespace zorvan::cloud::test_support

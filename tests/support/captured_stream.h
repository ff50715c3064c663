#pragma once

#include <cstddef>
#include <string>

namespace zorvan::test_support {

// Sends one of the process's own descriptors (1 or 2) into an unlinked
// temporary file for its lifetime, so that a test sees exactly the bytes the
// code under test wrote there, however many, from C, C++ or a child process.
class CapturedStream {
 public:
  explicit CapturedStream(int fd);
  ~CapturedStream();
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  // Restores the descriptor and returns what was written to it.
  std::string Finish();
  // Restores the descriptor and returns how many bytes were written to it.
  size_t FinishSize();

 private:
  void Restore();

  int fd_;
  int saved_ = -1;
  int file_ = -1;
};

// Captures standard output and standard error together.
class CapturedOutput {
 public:
  CapturedOutput();

  struct Texts {
    std::string out;
    std::string err;
  };
  Texts Finish();

 private:
  CapturedStream out_;
  CapturedStream err_;
};

// Runs the body and returns what it wrote to standard error.
template <typename Body>
std::string CaptureStderr(Body&& body) {
  CapturedStream err(2);
  body();
  return err.Finish();
}

}  // namespace zorvan::test_support

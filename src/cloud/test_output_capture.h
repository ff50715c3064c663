#pragma once

#include <string>

namespace zorvan::cloud::test_support {

// Sends file descriptors 1 and 2 to temporary files until Finish, so that a
// test sees exactly what the code under test wrote to either stream.
class CapturedOutput {
 public:
  CapturedOutput();
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  struct Texts {
    std::string out;
    std::string err;
  };
  Texts Finish();

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
  int outFile_ = -1;
  int errFile_ = -1;
};

}  // namespace zorvan::cloud::test_support

#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvan::cluster {

// Puts stand-ins for kubectl and oc alone on $PATH, each
// recording its calls in a scratch folder and playing back scripts from it.
class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets what call `call` of `program` does; call -1 sets every call.
  void Script(const std::string& program, const std::string& script, int call = -1);
  void WriteFile(const std::string& name, const std::string& text);
  std::string ReadFile(const std::string& name) const;

  std::vector<std::string> Args(const std::string& program, int call = 0) const;
  std::string Input(const std::string& program, int call = 0) const;
  int Calls(const std::string& program) const;

  // Empties $PATH, so that no client can be found.
  void HidePrograms();

  std::string folder_;

 private:
  std::string saved_path_;
};

// Redirects one of our own descriptors (1 or 2) into a file for its lifetime.
class CapturedFd {
 public:
  explicit CapturedFd(int fd);
  ~CapturedFd();
  CapturedFd(const CapturedFd&) = delete;
  CapturedFd& operator=(const CapturedFd&) = delete;

  // Restores the descriptor and returns what was written to it.
  std::string Finish();
  // Restores the descriptor and returns how many bytes were written to it.
  size_t FinishSize();

 private:
  void Restore();

  int fd_;
  int saved_ = -1;
  std::string path_;
};

}  // namespace zorvan::cluster

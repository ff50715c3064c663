#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/captured_stream.h"
#include "support/scratch_directory.h"

namespace zorvan::test_support {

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

  ScratchDirectory scratch_;
  std::string folder_ = scratch_.path();

 private:
  std::string saved_path_;
};

}  // namespace zorvan::test_support

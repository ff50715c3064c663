/*
 * Gives a test its own uniquely named directory, which the constructor creates and the destructor
 * deletes; the other methods resolve relative paths beneath it.
 */
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorvan::test_support {

ScratchDirectory::ScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the trailing X's in place, so the pattern
  // must be a writable string.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zorvan-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  // Selects the overload that reports errors here instead of throwing from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::Join(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

std::string ScratchDirectory::Write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path file = Join(relative);
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  return file.string();
}

std::string ScratchDirectory::Read(std::string_view relative) const {
  std::ifstream in(Join(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ScratchDirectory::MakeDirectory(std::string_view relative) const {
  std::filesystem::create_directories(Join(relative));
  return Join(relative);
}

}  // namespace zorvan::test_support

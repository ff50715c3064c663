#pragma once

#include <string>
#include <string_view>

namespace zorvan::test_support {

// A folder of its own for one test, removed with everything in it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(std::string_view relative) const;

  // Writes a file at the relative path, creating its parent folders, and
  // returns its full path.
  std::string Write(std::string_view relative, std::string_view content) const;
  std::string Read(std::string_view relative) const;
  std::string MakeDirectory(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace zorvan::test_support

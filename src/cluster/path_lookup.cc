#include "cluster/path_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "text/quote.h"

namespace zorvan::cluster {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode) || (info.st_mode & 0111) == 0) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

Result<std::string> LookPath(std::string_view name) {
  const char* path_variable = std::getenv("PATH");
  // An empty $PATH has no directories at all; an empty entry inside a
  // non-empty one stands for the working directory.
  if (path_variable != nullptr && *path_variable != '\0') {
    std::string_view dirs(path_variable);
    while (true) {
      const size_t colon = dirs.find(':');
      std::string dir(dirs.substr(0, colon));
      if (dir.empty()) dir = ".";
      if (dir.back() != '/') dir += '/';
      std::string candidate = dir + std::string(name);
      if (IsExecutableFile(candidate)) {
        // A program found through a relative directory would depend on where
        // the user happens to stand; such a match is refused rather than run.
        if (candidate.front() != '/') {
          return Error("exec: " + text::Quote(name) +
                       ": cannot run executable found relative to current directory");
        }
        return candidate;
      }
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  return Error("exec: " + text::Quote(name) + ": executable file not found in $PATH");
}

}  // namespace zorvan::cluster

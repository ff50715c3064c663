#include "render/template_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "text/errno_text.h"

namespace zorvan::render {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

Error ListError(std::string_view operation, std::string_view directory, int error_number) {
  return Error("failed to read dir " + std::string(directory) + ": " + std::string(operation) + " " +
               std::string(directory) + ": " + text::ErrnoText(error_number));
}

bool IsDirectoryEntry(DIR* dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat status;
  if (fstatat(dirfd(dir), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISDIR(status.st_mode);
}

std::string_view WithoutExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

std::string ResolvePath(std::string_view path, std::string_view base_directory) {
  if (base_directory.empty()) return std::string(path);
  std::string resolved(base_directory);
  resolved += '/';
  resolved += path;
  return resolved;
}

Result<std::vector<std::string>> getTemplateFiles(std::string_view directory,
                                                  std::string_view base_directory) {
  const std::string location = ResolvePath(directory, base_directory);
  const int fd = ::open(location.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ListError("open", directory, errno);
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd));
  if (!dir) {
    const int error_number = errno;
    ::close(fd);
    return ListError("readdirent", directory, error_number);
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return ListError("readdirent", directory, errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || IsDirectoryEntry(dir.get(), *entry)) continue;
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());

  std::vector<std::string> paths;
  paths.reserve(names.size());
  for (const std::string& name : names) {
    std::string path(directory);
    path += '/';
    path += name;
    paths.push_back(std::move(path));
  }
  // x.yaml before x-y.yaml: compare the names without their extensions first.
  std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
    const std::string_view key_a = WithoutExtension(a);
    const std::string_view key_b = WithoutExtension(b);
    if (key_a != key_b) return key_a < key_b;
    return a < b;
  });
  return paths;
}

bool shouldRender(std::string_view path, const std::vector<std::string>& include,
                  const std::vector<std::string>& exclude) {
  if (!EndsWith(path, ".yaml")) return false;
  for (const std::string& name : exclude) {
    if (EndsWith(path, name + ".yaml")) return false;
  }
  if (include.empty()) return true;
  return std::any_of(include.begin(), include.end(),
                     [&](const std::string& name) { return path.find(name) != std::string_view::npos; });
}

}  // namespace zorvan::render

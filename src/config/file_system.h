#pragma once

// Whole-file reads and status queries whose failures read as users know them:
// "open overrides.yaml: no such file or directory".

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::config {

// Input files: the overrides and defaults files, and every file a template
// reads, may be at most this large; a service-account key at most kMaxKeyFileSize.
inline constexpr size_t kMaxInputFileSize = size_t{64} << 20;
inline constexpr size_t kMaxKeyFileSize = size_t{1} << 20;

// The whole content of a regular file of at most `max_bytes`. The file is
// opened without blocking, so a FIFO or a device fails at once with
// "open PATH: not a regular file"; a larger file fails with
// "read PATH: file is larger than the limit of 64 MiB".
Result<std::string> ReadInputFile(std::string_view path, size_t max_bytes = kMaxInputFileSize);

// A file's bytes in memory that never moves, shared by what refers to them.
struct FileText {
  std::shared_ptr<const char> bytes;
  size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};

// A whole file that may be large (a template file): read with read(2) into
// memory that is not zero-filled first; from 2 MiB on it is aligned to 2 MiB
// and advised for huge pages. A FIFO or a device fails at once with
// "open PATH: not a regular file". A file whose size or modification time
// moves while it is read fails with "read PATH: file changed while being
// read", so a file truncated meanwhile is never taken for a shorter one.
Result<FileText> ReadLargeFile(std::string_view path);
// The same from an open file whose status was `before`.
Result<FileText> ReadOpenFile(int fd, const struct stat& before, std::string_view path);

// Whether the path can be queried; fails with "stat PATH: REASON".
Status CheckExists(std::string_view path);

}  // namespace zorvan::config

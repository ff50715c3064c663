#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// The reason of a failed system call as a short lower-case phrase
// ("no such file or directory").
std::string ErrnoText(int error_number);

// A file that a template reads: a regular file of at most 64 MiB; a FIFO or
// a device fails at once, without waiting.
Result<std::string> ReadInputFile(const std::string& path);

}  // namespace zorvan::render

#pragma once

#include <span>
#include <string_view>

#include "result/result.h"

namespace zorvan::log {

// Unbuffered writes of whole texts to the process's standard streams, so that
// our lines and those of child processes keep their order. Each returns false
// when the stream cannot take the text.
bool WriteStdout(std::string_view text);
bool WriteStderr(std::string_view text);
// The pieces of one text, in order.
bool WriteStdout(std::span<const std::string_view> pieces);

// The same for the program's own output (help, versions, scripts, printed
// manifests): a text that does not reach standard output in full fails with
// "unable to write output: REASON".
Status PrintStdout(std::string_view text);
Status PrintStdout(std::span<const std::string_view> pieces);

// Writes the pieces, in order and whole, to fd with as few system calls as
// it can (writev). Returns 0, or the errno of the write that failed.
int WriteAllPieces(int fd, std::span<const std::string_view> pieces);

}  // namespace zorvan::log

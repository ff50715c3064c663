#pragma once

#include <string_view>

namespace zorvan::log {

// Unbuffered writes of whole texts to the process's standard streams, so that
// our lines and those of child processes keep their order. Each returns false
// when the stream cannot take the text.
bool WriteStdout(std::string_view text);
bool WriteStderr(std::string_view text);

}  // namespace zorvan::log

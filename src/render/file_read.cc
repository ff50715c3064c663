#include "render/file_read.h"

#include <cctype>
#include <cstring>

#include "config/file_system.h"

namespace zorvan::render {
std::string ErrnoText(int error_number) {
  char buffer[256];
  // The GNU strerror_r may return a static text instead of filling buffer.
  std::string text = strerror_r(error_number, buffer, sizeof buffer);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

Result<std::string> ReadInputFile(const std::string& path) {
  return config::ReadInputFile(path);
}

}  // namespace zorvan::render

/*
 * Reads and writes whole files and descriptors byte for byte, and decodes the one-line escapes,
 * for both ways of answering a call.
 */
#include "stand_in_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zorvan::test_support {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    // A signal that arrives before a byte is moved only causes another try. Other errors end the
    // process at once, without exit handlers.
    if (written < 0) {
      if (errno == EINTR) continue;
      std::_Exit(120);
    }
    // A pipe may take only part of the data, so the next round starts at the first unwritten byte.
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void WriteAll(int fd, const std::string& text) {
  WriteAll(fd, text.data(), text.size());
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      // Covers the escaped backslash. For other letters the backslash is dropped, so \q gives q.
      default: out += text[i];
    }
  }
  return out;
}

}  // namespace zorvan::test_support

#include "text/errno_text.h"

#include <cctype>
#include <cstring>

namespace zorvan::text {

std::string ErrnoText(int error_number) {
  char buffer[256];
  // GNU strerror_r may return a static text instead of filling the buffer.
  std::string text = ::strerror_r(error_number, buffer, sizeof buffer);
  // The messages use the lower-case form ("broken pipe"), except for names
  // that begin with an acronym ("I/O error" stays as it is).
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace zorvan::text

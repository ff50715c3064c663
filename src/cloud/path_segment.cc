/*
 * Turns text into one URL path segment byte by byte, copying an allowed set of ASCII characters
 * and percent-encoding the others.
 */
#include "cloud/path_segment.h"

namespace zorvan::cloud {
namespace {

bool KeptAsIs(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@': return true;
    default: return false;
  }
}

}  // namespace

std::string PathSegment(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Only a text that is wholly dots counts: "a..b" keeps its dots.
  const bool dotSegment = text == "." || text == "..";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (KeptAsIs(c) && !dotSegment) {
      out += c;
      continue;
    }
    // A negative char would index before kHex. For '/', 0x2F, the digits are 2 and F.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace zorvan::cloud

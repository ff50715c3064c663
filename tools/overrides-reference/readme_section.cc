/*
 * Finds the text between two marker lines and returns or replaces it. Both public functions get
 * their offsets from FindBounds and pass on its error when a marker is missing.
 */
#include "readme_section.h"

namespace zorvan::docs {
namespace {

struct Bounds {
  size_t begin;  // first byte after the begin marker
  size_t end;    // first byte of the end marker
};

Error MissingLine(std::string_view marker) {
  // Drops the marker's line feed to keep the message on one line.
  marker.remove_suffix(1);
  return Error("missing marker line " + std::string(marker));
}

Result<Bounds> FindBounds(std::string_view document) {
  const size_t begin = document.find(kReferenceBegin);
  if (begin == std::string_view::npos) return MissingLine(kReferenceBegin);
  // Searching from the begin marker ignores an end marker that stands before it.
  const size_t end = document.find(kReferenceEnd, begin);
  if (end == std::string_view::npos) return MissingLine(kReferenceEnd);
  return Bounds{begin + kReferenceBegin.size(), end};
}

}  // namespace

Result<std::string> ReferenceSection(std::string_view document) {
  auto bounds = FindBounds(document);
  if (!bounds) return bounds.error();
  return std::string(document.substr(bounds->begin, bounds->end - bounds->begin));
}

Result<std::string> ReplaceReferenceSection(std::string_view document, std::string_view section) {
  auto bounds = FindBounds(document);
  if (!bounds) return bounds.error();
  std::string out(document.substr(0, bounds->begin));
  out += section;
  // Both markers are copied, so the result can be updated again.
  out += document.substr(bounds->end);
  return out;
}

}  // namespace zorvan::docs

#pragma once

#include <cstdint>
#include <string_view>

namespace zorvan::operations {

struct TemplatePlace {
  uint32_t line = 1;
  uint32_t column = 1;
};

// Where a template writes a field of the objects of a kind, read from the
// template's text as YAML-shaped lines: the line whose key ends the field
// path ("spec.components.runtime.image", list indexes ignored) with the
// most of the path's keys above it, in a document that says `kind: KIND`,
// in one that names no kind, or in an indented fragment (a defined block). A field that no
// line writes is placed at its nearest enclosing key; a path of no key, at
// the document's kind line. Templates are not run, so this is the likely
// place, not a proof.
TemplatePlace FindTemplatePlace(std::string_view text, std::string_view kind, std::string_view path);

}  // namespace zorvan::operations

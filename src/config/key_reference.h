#pragma once

#include <string>

namespace zorvan::config {

// The overrides file's keys as Markdown, written from the record
// description: one table per record type (YAML key, kind, template field),
// starting with the top level and following nested records in the order they
// are reached.
std::string KeyReferenceMarkdown();

}  // namespace zorvan::config

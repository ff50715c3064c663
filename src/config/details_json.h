#pragma once

// The diagnostic detail records as compact JSON objects, members in
// declaration order under their YAML keys, empty and zero members left out,
// and text escaped as the diagnostic properties need it (<, >, & and the line
// and paragraph separators as \u escapes; invalid UTF-8 as U+FFFD).

#include <string>
#include <string_view>

#include "config/config.h"
#include "config/record_description.h"

namespace zorvan::config {

void AppendJson(std::string& out, const LoggingDetails& details);
void AppendJson(std::string& out, const TCPDumpDetails& details);
void AppendJson(std::string& out, const ThreadDumpDetails& details);

// Any record made of text, integer, boolean and text-list fields.
void AppendRecordJson(std::string& out, const RecordDescription& record, const void* object);

}  // namespace zorvan::config

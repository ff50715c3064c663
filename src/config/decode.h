#pragma once

// YAML text into the overrides record, by the YAML keys of the record
// descriptions. Keys match exactly; unknown keys are ignored at every level.
// Values of the wrong shape do not stop the decoding: they are collected into
// one error, "yaml: unmarshal errors:" followed by one "\n  line N: ..." per
// value. Syntax errors, unknown anchors, self-containing anchors, alias bombs
// (too many nodes or too much text reached through aliases for the size of
// the document) and nesting beyond the depth limit fail with one "yaml: ..."
// message.

#include <string_view>

#include "config/config.h"
#include "config/record_description.h"
#include "result/result.h"

namespace zorvan::config {

// Decodes into a fresh zero record; an empty text gives the zero record.
Result<Config> DecodeConfig(std::string_view text);

// Decodes into `object`, an instance of `record` (a record reachable from
// Config), whose fields keep their values where the text says nothing.
Status DecodeInto(std::string_view text, const RecordDescription& record, void* object);

}  // namespace zorvan::config

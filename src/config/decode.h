#pragma once

// YAML text into the overrides record, by the YAML keys of the record
// descriptions. Keys match exactly; unknown keys are ignored at every level.
// Values of the wrong shape do not stop the decoding: they are collected into
// one error, "yaml: unmarshal errors:" followed by one "\n  line N: ..." per
// value. Syntax errors, unknown anchors, self-containing anchors, alias bombs
// (too many nodes or too much text reached through aliases for the size of
// the document) and nesting beyond the depth limit fail with one "yaml: ..."
// message.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/record_description.h"
#include "result/result.h"

namespace zorvan::config {

// A key of a record's mapping that names none of the record's fields; keys
// of text maps (labels, annotations, node selectors) are never unknown.
struct UnknownKey {
  std::string file;     // the path it was read from; the decoder leaves it empty
  uint32_t line = 0;    // 1-based
  uint32_t column = 0;  // 1-based, in characters
  std::string key;
  // The record's place, "connectAgent" or "envs[1].serviceAccountPaths";
  // empty at the top level.
  std::string where;
  // The record's key nearest to it by edit distance, when one is close.
  std::string suggestion;

  // unknown key "replicaCountMn" in connectAgent; did you mean "replicaCountMin"?
  std::string Message() const;
  // overrides.yaml:12:3: unknown key ...
  std::string Located() const;
};

// Decodes into a fresh zero record; an empty text gives the zero record.
// Unknown keys are ignored, and listed in `unknown` (in the order of the
// text, each once) when it is given.
Result<Config> DecodeConfig(std::string_view text, std::vector<UnknownKey>* unknown = nullptr);

// Decodes into `object`, an instance of `record` (a record reachable from
// Config), whose fields keep their values where the text says nothing.
Status DecodeInto(std::string_view text, const RecordDescription& record, void* object,
                  std::vector<UnknownKey>* unknown = nullptr);

}  // namespace zorvan::config

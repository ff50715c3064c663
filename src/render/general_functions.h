#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// Template functions that work on plain values.

int64_t add(int64_t a, int64_t b);
std::string base64EncodeString(std::string_view text);
std::string hyphenToUnderscoreUpper(std::string_view text);
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
std::string normalizeHostAlias(std::string_view text);
// Byte offset of the first occurrence of needle, -1 when there is none.
int64_t indexOf(std::string_view text, std::string_view needle);

// The content of the file at path, for the template function loadFile.
Result<std::string> loadFile(const std::string& path);
// loadFile's failure when the template passed no text path; name labels the
// setting the path should have come from.
Error MissingFilePathError(std::string_view name);
Result<std::string> loadFileForSecret(const std::string& path);

// Index of the first Cassandra service for a ring of replica_count nodes.
int64_t CassandraServiceMinIndex(int64_t replica_count);

}  // namespace zorvan::render

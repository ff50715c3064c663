#pragma once

// Building the one Config of a run from the defaults file and the user's
// overrides file.

#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/decode.h"
#include "result/result.h"

namespace zorvan::config {

// The name of the cluster to fall back on when a file names none; asked
// each time a file read leaves the name empty.
using CurrentContext = std::function<std::string()>;

// Decodes the defaults file, checks that the overrides file exists, decodes
// it, lays it over the defaults and sets the fixed values. Writes one
// "Parsing file: PATH" line per file read to the standard logger. The keys
// of either file that name no field go to `unknown` when it is given, also
// when the load fails later.
Result<Config> LoadConfigData(std::string_view defaultsPath, std::string_view overridesPath,
                              const CurrentContext& currentContext,
                              std::vector<UnknownKey>* unknown = nullptr);

// Reads and decodes one file into a fresh record; an empty cluster name is
// filled from currentContext.
Result<Config> loadYamlFile(std::string_view path, const CurrentContext& currentContext,
                            std::vector<UnknownKey>* unknown = nullptr);

// The keys of one file that name no field, without writing anything.
Result<std::vector<UnknownKey>> FindUnknownKeys(std::string_view path);

// Sets the values that no file can change.
void SetFixedValues(Config& config);

}  // namespace zorvan::config

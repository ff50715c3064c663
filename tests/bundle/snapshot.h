#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"

namespace zorvan::bundle_test {

// Base64 of each file of a directory tree, mapped to the file's path
// relative to the tree: rendered secrets carry such files whole.
using KnownFiles = std::map<std::string, std::string, std::less<>>;
KnownFiles LoadKnownFiles(const std::filesystem::path& root);

// Replaces every Base64 text that would make a snapshot unstable or hard to
// review: the Base64 of a known file becomes "<base64 of PATH>", and the
// Base64 of PEM blocks made while rendering (fresh keys and certificates on
// every run) becomes "<base64 of PEM made at render time: TYPE, ...>" with
// the blocks' types. Everything else is kept byte for byte.
std::string MaskVolatile(std::string_view text, const KnownFiles& known);

// The snapshot of what one command sent: each stream masked, behind a
// comment line with the client's command line; streams after the first
// start with a document separator so that the file is plain YAML.
std::string SnapshotOf(const std::vector<demo::JournalEntry>& streams, const KnownFiles& known);

}  // namespace zorvan::bundle_test

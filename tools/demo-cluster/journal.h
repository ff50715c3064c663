#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::demo {

// The environment variable naming the journal directory. When it is set,
// every manifest stream the stand-in reads (apply -f -, delete -f -) is kept
// there, so that tests see byte for byte what the installer sent.
inline constexpr char kJournalVariable[] = "ZORVAN_DEMO_JOURNAL";

// One received stream: the client's command line ("kubectl apply -v=0 ...")
// and the stream as it arrived.
struct JournalEntry {
  std::string command_line;
  std::string stream;
};

// Adds <directory>/<NNNN>.yaml, numbered after the entries already there:
// a first line "# " + command line, then the stream unchanged.
Status RecordStream(const std::filesystem::path& directory, const std::string& command_line,
                    std::string_view stream);

// The entries of a journal directory in the order they were recorded.
Result<std::vector<JournalEntry>> ReadJournal(const std::filesystem::path& directory);

}  // namespace zorvan::demo

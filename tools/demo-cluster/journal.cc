/*
 * Keeps one numbered text file per manifest stream in a directory and reads them back.
 * RecordStream and ReadJournal both list the directory through EntryPaths, the writer to derive
 * the next number and the reader to get the order. They share the header prefix, so the reader can
 * split off the command line at the first newline and return the rest unchanged.
 */
#include "journal.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zorvan::demo {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "# ";

Result<std::vector<fs::path>> EntryPaths(const fs::path& directory) {
  std::error_code error;
  std::vector<fs::path> paths;
  if (!fs::exists(directory, error)) return paths;  // nothing recorded yet
  // The non-throwing increment leaves its failure in error, which ends the loop and is reported
  // below, so a partial list is not returned.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".yaml") paths.push_back(it->path());
  }
  if (error) return Error("unable to read the journal " + directory.string() + ": " + error.message());
  // The names are zero-padded sequence numbers: name order is record order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

Status RecordStream(const fs::path& directory, const std::string& command_line, std::string_view stream) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) return Error("unable to create the journal " + directory.string() + ": " + error.message());
  Result<std::vector<fs::path>> existing = EntryPaths(directory);
  if (!existing) return existing.error();
  char name[32];
  // With three entries present the new one becomes 0004.yaml.
  std::snprintf(name, sizeof name, "%04zu.yaml", existing->size() + 1);
  const fs::path path = directory / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kHeader << command_line << '\n' << stream;
  // Closing flushes the buffered bytes, so a write that fails only then still shows in the test
  // below.
  out.close();
  if (!out) return Error("unable to write the journal entry " + path.string());
  return Ok();
}

Result<std::vector<JournalEntry>> ReadJournal(const fs::path& directory) {
  Result<std::vector<fs::path>> paths = EntryPaths(directory);
  if (!paths) return paths.error();
  std::vector<JournalEntry> entries;
  for (const fs::path& path : *paths) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail bit on text, not on in. It passes here and is refused by the
    // header check.
    if (!in) return Error("unable to read the journal entry " + path.string());
    const std::string content = text.str();
    const size_t end_of_header = content.find('\n');
    if (!content.starts_with(kHeader) || end_of_header == std::string::npos) {
      return Error("journal entry " + path.string() + " does not start with its command line");
    }
    // For "# kubectl apply\n..." the newline is at 15 and the prefix takes 2, so 13 characters are
    // the command line. The prefix check above keeps the subtraction from wrapping.
    entries.push_back(JournalEntry{content.substr(kHeader.size(), end_of_header - kHeader.size()),
                                   content.substr(end_of_header + 1)});
  }
  return entries;
}

}  // namespace zorvan::demo

// Feeds arbitrary argument vectors (words separated by NUL bytes) through
// command lookup, flag parsing and help rendering. Handlers are not run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  auto root = zorvan::cmd::NewRootCommand();
  auto found = zorvan::cmd::Find(*root, words);
  if (!found) return 0;
  found->command->AddHelpFlag();
  zorvan::cmd::FlagSet flags = found->command->Flags();
  auto positional = flags.Parse(found->words);
  if (positional) (void)zorvan::cmd::HelpText(*found->command);
  return 0;
}

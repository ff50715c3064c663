// Feeds arbitrary word lines (words separated by NUL bytes) to the
// completion of the command tree, with fixed environment and context names
// in place of the files and kubectl it would read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "cmd/completion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  const auto names = [](const std::string&) { return std::vector<std::string>{"dev", "prod:eu", ""}; };
  auto root = zorvan::cmd::NewRootCommand();
  const zorvan::cmd::Completion completion = zorvan::cmd::Complete(*root, words, {names, names});
  (void)zorvan::cmd::CompletionReply(completion);
  return 0;
}

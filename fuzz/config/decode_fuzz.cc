// Any bytes decode to a record or to one error message, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/decode.h"
#include "config/merge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zorvan::Result<zorvan::config::Config> config = zorvan::config::DecodeConfig(text);
  if (config.ok()) {
    zorvan::config::Config defaults;
    defaults.Org = "default";
    zorvan::config::MergeInto(defaults, std::move(*config));
  } else if (config.error().message().rfind("yaml: ", 0) != 0) {
    __builtin_trap();
  }
  return 0;
}

// Any bytes read as kubectl's JSON give a value or one reason, never a crash;
// the list reader that keeps only some members accepts exactly what the
// whole-document reader accepts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cluster/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto whole = zorvan::cluster::ParseJson(text);
  const zorvan::cluster::ListMembers kept{{"metadata", "status"}, {"name", "conditions"}};
  const auto list = zorvan::cluster::ParseJsonList(text, kept);
  if (whole.ok() != list.ok()) __builtin_trap();
  if (list.ok()) {
    const nlohmann::json* items = zorvan::cluster::Member(*list, "items");
    if (items != nullptr && items->is_array()) {
      for (const nlohmann::json& item : *items)
        (void)zorvan::cluster::Text(zorvan::cluster::Member(item, "kind"));
    }
  }
  return 0;
}

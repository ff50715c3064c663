#include "cluster/json_read.h"

#include <string>

namespace zorvan::cluster {

Result<nlohmann::json> ParseJson(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Error("unexpected end of JSON input");
  }
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string reason = e.what();
    if (const size_t tag_end = reason.find("] ");
        reason.starts_with("[json.exception.") && tag_end != std::string::npos) {
      reason.erase(0, tag_end + 2);
    }
    return Error(std::move(reason));
  }
}

const nlohmann::json* Member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* Text(const nlohmann::json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace zorvan::cluster

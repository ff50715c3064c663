#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zorvan::kube {

// Non-throwing reads of object members: manifests come from users and may
// hold anything where a field is expected.
inline const nlohmann::json* Member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

inline std::string TextAt(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* value = Member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

inline const nlohmann::json& ObjectAt(const nlohmann::json& object, std::string_view key) {
  static const nlohmann::json empty = nlohmann::json::object();
  const nlohmann::json* value = Member(object, key);
  return value != nullptr && value->is_object() ? *value : empty;
}

}  // namespace zorvan::kube

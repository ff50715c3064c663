/*
 * Turns JSON text into nlohmann values, whole or with unwanted list members dropped during the
 * parse, and offers accessors that answer null instead of throwing on a value of the wrong kind.
 * Both parsers go through Parse, which converts the library's exceptions into error results, so
 * callers handle a Result and no exception for bad input.
 */
#include "cluster/json_read.h"

#include <algorithm>
#include <string>

namespace zorvan::cluster {

namespace {

Result<nlohmann::json> Parse(std::string_view text, const nlohmann::json::parser_callback_t& keep) {
  // Blank input gets its own message here, before the library sees it.
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Error("unexpected end of JSON input");
  }
  try {
    return nlohmann::json::parse(text, keep);
  } catch (const nlohmann::json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string reason = e.what();
    if (const size_t tag_end = reason.find("] ");
        reason.starts_with("[json.exception.") && tag_end != std::string::npos) {
      // The 2 covers the "] " itself, so the reason starts at the first word after the tag.
      reason.erase(0, tag_end + 2);
    }
    return Error(std::move(reason));
  }
}

bool Contains(const std::vector<std::string_view>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

Result<nlohmann::json> ParseJson(std::string_view text) {
  return Parse(text, nullptr);
}

Result<nlohmann::json> ParseJsonList(std::string_view text, const ListMembers& kept) {
  static const std::vector<std::string_view> kItems = {"items"};
  // Depths as the parser counts them: 1 for the members of the list, 3 for
  // those of an item (items is 1, each item 2), 4 for those of its members.
  // A member not kept is dropped with all it holds.
  return Parse(text, [&kept](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    // Only keys are filtered. Values and the ends of objects and lists pass, since returning false
    // for them would discard them too.
    if (event != nlohmann::json::parse_event_t::key) return true;
    const std::string& name = parsed.get_ref<const std::string&>();
    switch (depth) {
      case 1: return Contains(kItems, name);
      case 3: return Contains(kept.item_members, name);
      case 4: return Contains(kept.inner_members, name);
      // Other depths are kept whole. In [{"items":1}] the key is at depth 2, so text that is not a
      // list comes through unfiltered.
      default: return true;
    }
  });
}

// The result points into `object`, so it must not outlive it.
const nlohmann::json* Member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* Text(const nlohmann::json* value) {
  return value != nullptr && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

const char* KindName(nlohmann::json::value_t type) {
  switch (type) {
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::null: return "null";
    // The library has separate types for signed, unsigned and floating-point numbers; they share
    // this name.
    default: return "a number";
  }
}

}  // namespace zorvan::cluster

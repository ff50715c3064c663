#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::cluster {

// Parses kubectl's JSON output as a whole; the error is the parser's reason.
Result<nlohmann::json> ParseJson(std::string_view text);

// The members of a kubectl list that a query reads: the list's "items"; in
// each item the members named in `item_members`; in those, the members named
// in `inner_members`, with all they hold.
struct ListMembers {
  std::vector<std::string_view> item_members;
  std::vector<std::string_view> inner_members;
};

// ParseJson for a list, keeping only the members named: the whole text is
// still checked, but the rest of the items (most of a large list) is never
// stored.
Result<nlohmann::json> ParseJsonList(std::string_view text, const ListMembers& kept);

// How errors name a JSON value's kind ("an object", "a list", "null", ...).
const char* KindName(nlohmann::json::value_t type);

// The member `key` of `object` if `object` is an object holding it, else null.
const nlohmann::json* Member(const nlohmann::json& object, const char* key);

// The text of `value` if it is a JSON string, else null.
const std::string* Text(const nlohmann::json* value);

}  // namespace zorvan::cluster

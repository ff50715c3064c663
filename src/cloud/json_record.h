#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::cloud {

// One member of a flat record decoded from a JSON object: a text, a list of
// texts or an integer (exactly one of the targets is set).
struct JSONField {
  std::string_view key;
  std::string* text = nullptr;
  std::vector<std::string>* list = nullptr;
  int64_t* integer = nullptr;
};

// Decodes a JSON object into the fields the way Go's encoding/json fills a
// struct: object keys are matched to the field keys exactly first and
// otherwise without regard to case, unknown keys and null values are
// ignored, later duplicates win. recordType names the record in the reasons
// ("json: cannot unmarshal array into Go value of type tmpl.perms").
Status DecodeJSONRecord(std::string_view json, std::string_view recordType,
                        std::span<const JSONField> fields);

}  // namespace zorvan::cloud

#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::demo {

// A label query as the client's -l takes it: requirements separated by
// commas, each "key=value", "key==value", "key!=value", "key", "!key",
// "key in (a,b)" or "key notin (a,b)"; an object matches when it meets
// them all. The empty selector matches everything.
class LabelSelector {
 public:
  // Fails with the client's words: the provided selector "..." is not valid: ...
  static Result<LabelSelector> Parse(std::string_view text);

  bool empty() const { return requirements_.empty(); }
  // Whether an object (its metadata.labels) meets every requirement.
  bool Matches(const nlohmann::json& object) const;

 private:
  enum class Operator { kEquals, kNotEquals, kExists, kNotExists, kIn, kNotIn };
  struct Requirement {
    std::string key;
    Operator op = Operator::kExists;
    std::vector<std::string> values;
  };
  std::vector<Requirement> requirements_;
};

}  // namespace zorvan::demo

/*
 * Walks a template from left to right, copying literal text and replacing each braced path with
 * the value reached by descending the object field by field. The first malformed action or absent
 * field returns an error, and the output built so far is dropped.
 */
#include "jsonpath.h"

#include <string>

#include "kube/json_fields.h"

namespace zorvan::demo {

Result<std::string> RenderJsonPath(std::string_view path_template, const nlohmann::json& object) {
  std::string out;
  size_t at = 0;
  while (at < path_template.size()) {
    const size_t open = path_template.find('{', at);
    if (open == std::string_view::npos) {
      out += path_template.substr(at);
      break;
    }
    out += path_template.substr(at, open - at);
    const size_t close = path_template.find('}', open);
    if (close == std::string_view::npos) {
      return Error("error parsing jsonpath " + std::string(path_template) + ", unclosed action");
    }
    const std::string_view expression = path_template.substr(open + 1, close - open - 1);
    if (expression.empty() || expression.front() != '.') {
      return Error("error parsing jsonpath " + std::string(path_template) + ", unsupported expression");
    }
    const nlohmann::json* value = &object;
    size_t from = 1;
    // For ".a.b" the fields start at 1 and 3, then from becomes 5 and ends the loop. A lone "."
    // skips the loop and renders the whole object, while a trailing dot looks up an empty field
    // name.
    while (from <= expression.size() && expression.size() > 1) {
      const size_t dot = std::min(expression.find('.', from), expression.size());
      const std::string_view field = expression.substr(from, dot - from);
      value = kube::Member(*value, field);
      if (value == nullptr) {
        return Error("error executing jsonpath \"" + std::string(path_template) +
                     "\": Error executing template: " + std::string(field) + " is not found");
      }
      from = dot + 1;
    }
    // Strings go out without JSON quotes. The replace handler keeps dump from throwing on invalid
    // UTF-8.
    out += value->is_string() ? value->get<std::string>()
                              : value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    at = close + 1;
  }
  return out;
}

}  // namespace zorvan::demo

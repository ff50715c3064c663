#pragma once

// Go's fmt printing of template values: Sprint, Sprintln and Sprintf.

#include <span>
#include <string>
#include <string_view>

#include "value.h"

namespace text_template {

void AppendSprint(std::string& out, std::span<const Value> args);
void AppendSprintln(std::string& out, std::span<const Value> args);
void AppendSprintf(std::string& out, std::string_view format, std::span<const Value> args);

}  // namespace text_template

#pragma once

#include <string>

#include "error.h"
#include "node.h"
#include "output.h"
#include "value.h"

namespace text_template {

// Nesting allowed during execution: {{template}} calls and the control
// structures around them, counted together. The reference allows 100,000
// template calls; each level costs several recursive frames here, so the
// limit is kept low enough that the walk stays inside an 8 MiB stack under
// AddressSanitizer (checked by the tests).
constexpr int kMaxExecDepth = 1000;

// Executes `tree` of `set` with `data` as dot, appending output to `out`;
// the output may refer to the set's text.
Status ExecuteTree(const TemplateSet& set, const Tree& tree, Output& out, const Value& data);

}  // namespace text_template

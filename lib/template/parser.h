#pragma once

#include <string_view>

#include "error.h"
#include "function.h"
#include "node.h"

namespace text_template {

// Nesting of parentheses and control structures allowed while parsing;
// deeper input is rejected so that the recursive parser stays well inside
// the stack, also under AddressSanitizer.
constexpr int kMaxParseDepth = 300;

// Parses set->text into set->trees: the main template under set->name and
// every define/block. Calls of names that are neither built in nor in
// `funcs` fail here.
Status ParseTemplate(TemplateSet& set, const FuncMap& funcs);

}  // namespace text_template

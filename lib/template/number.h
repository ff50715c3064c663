#pragma once

// Numbers as Go writes and reads them: the constant rules of the template
// parser and strconv's float formatting.

#include <string>
#include <string_view>

#include "node.h"

namespace text_template {

// Fills the numeric views of a number constant; returns the parse error
// message, or an empty text.
std::string ParseNumberNode(NumberNode& node, bool is_char, bool is_complex);

// strconv.FormatFloat(f, fmt, prec, 64) for fmt in e, E, f, g, G; prec -1
// means the shortest text that reads back as f.
std::string FormatFloat(double f, char fmt, int prec);

}  // namespace text_template

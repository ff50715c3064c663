#pragma once

#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// Parses a decimal or hexadecimal floating-point literal (with "_" digit
// separators, inf, infinity and nan) rounded to single precision. Errors
// read `strconv.ParseFloat: parsing "TEXT": invalid syntax` or
// `...: value out of range`, the form users of these settings know.
Result<float> ParseFloat32(std::string_view text);

}  // namespace zorvan::render

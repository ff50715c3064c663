#pragma once

// The general categories as the generated Unicode tables store them, shared
// by the library and tools/unicode-tables that writes the tables.

#include <cstdint>
#include <string_view>

namespace gotext {

// Grouped by major class so that a class is a range of values.
enum class Category : uint8_t {
  kCn,  // unassigned: the zero value
  kLu,
  kLl,
  kLt,
  kLm,
  kLo,
  kMn,
  kMc,
  kMe,
  kNd,
  kNl,
  kNo,
  kPc,
  kPd,
  kPs,
  kPe,
  kPi,
  kPf,
  kPo,
  kSm,
  kSc,
  kSk,
  kSo,
  kZs,
  kZl,
  kZp,
  kCc,
  kCf,
  kCs,
  kCo,
};

constexpr std::string_view kCategoryNames[] = {
    "Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps",
    "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co",
};

// A case run whose even offsets from its first code point are upper case
// letters and whose odd offsets are their lower case.
constexpr int32_t kAlternating = INT32_MIN;

}  // namespace gotext

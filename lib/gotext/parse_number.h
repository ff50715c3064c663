#pragma once

// Integer and floating-point parsing with the reference language's strconv
// grammar: base prefixes (0b, 0o, 0x, a leading 0 for octal) and "_" digit
// separators where base 0 is asked for, hexadecimal floats, inf, infinity
// and nan. No locale is consulted.

#include <cstdint>
#include <string>
#include <string_view>

namespace gotext {

enum class NumError { kNone, kSyntax, kRange, kBase, kBitSize };

template <typename T>
struct Parsed {
  T value{};
  NumError error = NumError::kNone;
  bool ok() const { return error == NumError::kNone; }
};

// `base` 0 reads the prefix; `bits` (0 for 64) bounds the value. A value out
// of range comes with the bound it passed.
Parsed<uint64_t> ParseUint(std::string_view text, int base, int bits);
Parsed<int64_t> ParseInt(std::string_view text, int base, int bits);
// `bits` 32 rounds to single precision directly; overflow gives an infinity
// with kRange.
Parsed<double> ParseFloat(std::string_view text, int bits);

// The reference's message: `strconv.ParseInt: parsing "12x": invalid syntax`.
// `function` is "ParseInt", "ParseUint" or "ParseFloat"; base or bits fill
// the messages of kBase and kBitSize.
std::string NumErrorMessage(std::string_view function, std::string_view text, NumError error, int base = 0,
                            int bits = 0);

}  // namespace gotext

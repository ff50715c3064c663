#pragma once

// The Unicode predicates and simple case mapping of the reference language,
// from tables generated for the Unicode version its toolchain uses.

#include <string>
#include <string_view>

#include "gotext/general_category.h"
#include "gotext/utf8.h"

namespace gotext {

Category CategoryOf(Rune r);

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrint(Rune r);
// As IsPrint, with every space separator (Zs).
bool IsGraphic(Rune r);
// The White_Space property.
bool IsSpace(Rune r);
bool IsLetter(Rune r);
bool IsDigit(Rune r);  // Nd
bool IsUpper(Rune r);  // Lu
bool IsLower(Rune r);  // Ll
bool IsTitle(Rune r);  // Lt

// The simple case mappings; a rune without one maps to itself.
Rune ToUpper(Rune r);
Rune ToLower(Rune r);

// Every rune of `text` mapped. Bytes that are not UTF-8 are copied as they
// are, where the reference would write U+FFFD: the text is kept, not damaged.
std::string ToUpperText(std::string_view text);
std::string ToLowerText(std::string_view text);

// `text` without leading and trailing White_Space.
std::string_view TrimSpace(std::string_view text);

}  // namespace gotext

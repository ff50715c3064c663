#pragma once

// Quoting and unquoting of texts and runes as the reference language's
// strconv does it.

#include <string>
#include <string_view>

#include "gotext/utf8.h"

namespace gotext {

// The text in double quotes: printable runes as they are, others and bytes
// that are not UTF-8 as escapes. With ascii_only, every rune above ASCII is
// escaped too.
void AppendQuoted(std::string& out, std::string_view text, bool ascii_only = false);
std::string Quote(std::string_view text, bool ascii_only = false);
// The rune in single quotes; a rune that is not valid quotes as U+FFFD.
void AppendQuotedRune(std::string& out, Rune rune, bool ascii_only = false);
// True when the text can stand between back quotes unchanged: valid UTF-8
// without control characters other than tab, back quotes or a BOM.
bool CanBackquote(std::string_view text);

// Reads a "...", `...` or '...' literal; false on bad syntax.
bool Unquote(std::string_view literal, std::string& out);
// Reads the first character of a literal's body, quoted by `quote`, into
// `rune`; `multibyte` tells whether it must be written as UTF-8 rather than
// as one byte, `rest` receives what follows. False on bad syntax.
bool UnquoteChar(std::string_view body, char quote, Rune& rune, bool& multibyte, std::string_view& rest);

}  // namespace gotext

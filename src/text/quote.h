#pragma once

// Texts in messages are quoted as the reference language's %q quotes them:
// double quotes, backslash escapes for quotes, backslashes, control and other
// non-printable characters, \x escapes for bytes that are not UTF-8.

#include "gotext/quote.h"

namespace zorvan::text {

using gotext::CanBackquote;
using gotext::Quote;

}  // namespace zorvan::text

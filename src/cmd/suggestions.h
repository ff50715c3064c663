#pragma once

#include <string>
#include <string_view>

#include "cmd/command.h"

namespace zorvan::cmd {

// "\n\nDid you mean this?\n\tNAME\n..." naming the sub-commands within two
// single-character edits of the word or beginning with it (letter case
// ignored); empty when none is close. The help command is never suggested.
std::string Suggestions(const Command& parent, std::string_view word);

}  // namespace zorvan::cmd

#pragma once

#include <string>

#include "cmd/options.h"
#include "config/config.h"
#include "result/result.h"
#include "template/output.h"

namespace zorvan::cmd {

// The manifest stream of the components that apply and delete work on: the
// settings group when one is named, else the selection flags decide. It
// stays in pieces: it may be far larger than anything else held.
Result<text_template::Output> ComponentStream(const Selection& selection, config::Config& cfg);

}  // namespace zorvan::cmd

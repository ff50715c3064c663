#pragma once

#include "result/result.h"

namespace zorvan::cmd {

// Succeeds when cert-manager's custom resources are installed.
Status validatePreInit();
// Succeeds when cert-manager and the Zorvan operators are installed.
Status validateInit();

}  // namespace zorvan::cmd

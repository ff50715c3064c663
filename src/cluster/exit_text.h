#pragma once

#include <string>

#include "text/errno_text.h"

namespace zorvan::cluster {

// How a child ended, in the words users know from the clients' own messages:
// "exit status 1", "signal: killed", "signal: segmentation fault (core dumped)".
std::string DescribeWaitStatus(int wait_status);

// The name of a signal as those messages write it ("killed", "terminated").
std::string SignalName(int signal_number);

using text::ErrnoText;

}  // namespace zorvan::cluster

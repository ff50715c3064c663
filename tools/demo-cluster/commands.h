#pragma once

#include <string_view>

#include "cluster.h"
#include "command_line.h"

namespace zorvan::demo {

// Each command writes its answers like the real client does and returns the
// process's exit status.
int RunApply(Cluster& cluster, const Invocation& invocation, std::string_view stream);
int RunDeleteStream(Cluster& cluster, const Invocation& invocation, std::string_view stream);
int RunDeleteNamed(Cluster& cluster, const Invocation& invocation);
int RunGet(const Cluster& cluster, const Invocation& invocation);
int RunWait(Cluster& cluster, const Invocation& invocation);

// Writes "error: " and the message on standard error; returns 1.
int Fail(std::string_view message);

}  // namespace zorvan::demo

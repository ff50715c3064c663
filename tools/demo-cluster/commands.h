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
// annotate TYPE/NAME... KEY=VALUE...: sets annotations, refusing to change
// one that has another value without --overwrite.
int RunAnnotate(Cluster& cluster, const Invocation& invocation);
// Compares each object of the stream as stored with the object as applying
// the stream would store it: unified differences on standard output, status
// 0 when nothing would change, 1 when something would, kDiffFailed on an
// error.
int RunDiff(const Cluster& cluster, const Invocation& invocation, std::string_view stream);

// The client's exit status for a diff that failed.
inline constexpr int kDiffFailed = 2;

// Writes "error: " and the message on standard error; returns the status.
int Fail(std::string_view message, int status = 1);

}  // namespace zorvan::demo

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cluster/process.h"
#include "result/result.h"

namespace zorvan::cluster {

// How long one cluster query may take (--request-timeout): kubectl is given
// it as its own, and the query is stopped once it is up. Zero: no limit.
struct RequestTimeout {
  std::chrono::nanoseconds limit{0};
  std::string text;  // as kubectl is given it ("60s")
};

// A time-out as kubectl spells it: a whole number of seconds ("30") or a
// duration with units ("1m30s"). Negative values are refused.
Result<RequestTimeout> ParseRequestTimeout(std::string_view text);

// Which cluster kubectl and oc talk to, as our command line chose it: a kube
// configuration file and a context in it. Empty texts leave the choice to the
// client (its KUBECONFIG, its current context), as kubectl does for
// "--context=". The queries (the reads, not apply, delete or wait) are also
// bounded by the request timeout and by `queries_end`.
struct Connection {
  Connection() = default;
  Connection(std::string context, std::string kubeconfig, RequestTimeout request_timeout = {})
      : context(std::move(context)),
        kubeconfig(std::move(kubeconfig)),
        request_timeout(std::move(request_timeout)) {}

  std::string context;
  std::string kubeconfig;
  RequestTimeout request_timeout;
  // No query runs past this point (the end of check-ready --wait).
  std::chrono::steady_clock::time_point queries_end = std::chrono::steady_clock::time_point::max();
};

// The beginning of every kubectl or oc command line: the program and the
// connection's flags, written as one word each ("--context=NAME") and before
// the verb, so that no value is taken for a flag and they hold whatever the
// verb's own arguments are (a "--" included).
std::vector<std::string> ClientCommand(const Connection& connection, std::string_view program);

// The same for a query of kubectl, with "--request-timeout=…" after the
// connection's flags when there is a limit.
std::vector<std::string> QueryCommand(const Connection& connection);

// The time limit of a query that starts now.
TimeLimit QueryLimit(const Connection& connection);

}  // namespace zorvan::cluster

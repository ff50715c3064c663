#include "cluster/connection.h"

#include <charconv>
#include <limits>

#include "gotext/parse_duration.h"

namespace zorvan::cluster {

Result<RequestTimeout> ParseRequestTimeout(std::string_view text) {
  using std::chrono::nanoseconds;
  using std::chrono::seconds;
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int64_t whole = 0;
  const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  if (!digits.empty() && problem == std::errc() && end == digits.data() + digits.size() && whole >= 0 &&
      whole <= std::numeric_limits<int64_t>::max() / 1'000'000'000) {
    return RequestTimeout{seconds(whole), std::to_string(whole) + "s"};
  }
  const gotext::ParsedDuration parsed = gotext::ParseDuration(text);
  if (!parsed.ok()) {
    return Error(
        "Invalid timeout value. Timeout must be a single integer in seconds, or an integer followed by a "
        "corresponding time unit (e.g. 1s | 2m | 3h)");
  }
  if (parsed.nanoseconds < 0) return Error("a time-out cannot be negative");
  return RequestTimeout{nanoseconds(parsed.nanoseconds), std::string(text)};
}

std::vector<std::string> ClientCommand(const Connection& connection, std::string_view program) {
  std::vector<std::string> argv{std::string(program)};
  if (!connection.context.empty()) argv.push_back("--context=" + connection.context);
  if (!connection.kubeconfig.empty()) argv.push_back("--kubeconfig=" + connection.kubeconfig);
  return argv;
}

std::vector<std::string> QueryCommand(const Connection& connection) {
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  if (connection.request_timeout.limit > std::chrono::nanoseconds::zero()) {
    argv.push_back("--request-timeout=" + connection.request_timeout.text);
  }
  return argv;
}

TimeLimit QueryLimit(const Connection& connection) {
  using std::chrono::steady_clock;
  TimeLimit limit;
  if (connection.request_timeout.limit > std::chrono::nanoseconds::zero()) {
    const steady_clock::time_point now = steady_clock::now();
    // A limit too far off to add to the clock is no limit.
    if (connection.request_timeout.limit < steady_clock::time_point::max() - now) {
      limit.end = now + std::chrono::duration_cast<steady_clock::duration>(connection.request_timeout.limit);
      limit.failure =
          "no answer from kubectl within " + connection.request_timeout.text + " (--request-timeout)";
    }
  }
  if (connection.queries_end < limit.end) {
    limit.end = connection.queries_end;
    limit.failure = "no answer from kubectl before the end of --wait";
  }
  return limit;
}

}  // namespace zorvan::cluster

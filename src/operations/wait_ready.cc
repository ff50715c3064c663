#include <algorithm>
#include <string>

#include "cluster/signals.h"
#include "log/output.h"
#include "operations/operations.h"
#include "operations/steps.h"

namespace zorvan::operations {
namespace {

using std::chrono::nanoseconds;
using namespace std::chrono_literals;

constexpr nanoseconds kFirstPause = 2s;
constexpr nanoseconds kLongestPause = 15s;

// The pod report polled without being written: any format but junit fails
// while a pod is not ready.
constexpr std::string_view kQuietFormat = "plain";

// With `every` (-o json), all that a check-ready -o json would look at.
cluster::Readiness Poll(ClusterClient& client, const config::Config& cfg, std::string_view format,
                        bool every) {
  if (format.empty()) return CheckComponents(client, cfg, every);
  cluster::Readiness report =
      every ? client.PodStates(cfg.Namespace)
            : client.ReadyReport(cfg.Namespace, format == "junit" ? kQuietFormat : format);
  if (!report.status) report.status = report.status.error().Wrap("ready check failed: ");
  return report;
}

// One line, even where the reason quotes kubectl's lines.
std::string WaitingLine(const cluster::Pending& pending) {
  std::string line = "waiting for " + pending.kind;
  if (!pending.name.empty()) line += " " + pending.name;
  if (!pending.reason.empty()) line += " (" + pending.reason + ")";
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line + "\n";
}

// Two, three, four and a half seconds and so on, never more than fifteen.
nanoseconds NextPause(nanoseconds pause) {
  return std::min(pause * 3 / 2, kLongestPause);
}

}  // namespace

const Clock& SystemClock() {
  static const Clock clock{[] { return std::chrono::steady_clock::now(); }, cluster::SleepUnlessSignalled,
                           cluster::StopUnlessSignalled};
  return clock;
}

Status WaitUntilReady(const CheckReadyOptions& options, const Services& services, const Clock& clock) {
  if (Status valid = CheckReadyOutput(options); !valid) return valid;
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, /*clientSideDryRun=*/false);
  if (!validated) return validated;

  const auto start = clock.now();
  // A wait longer than the clock can count has no end.
  const auto deadline =
      options.wait < std::chrono::steady_clock::time_point::max() - start
          ? start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(options.wait)
          : std::chrono::steady_clock::time_point::max();
  // A check still running at the end is stopped there.
  services.cluster.EndQueriesAt(deadline);
  nanoseconds pause = kFirstPause;
  std::string shown;
  const bool json = options.output == "json";
  cluster::Readiness last = Poll(services.cluster, *cfg, options.format, json);
  while (!last.status) {
    if (Status stopped = clock.stopped(); !stopped) return stopped;
    const auto left = deadline - clock.now();
    if (left <= nanoseconds::zero()) break;
    if (std::string line = WaitingLine(last.pending); line != shown) {
      services.progress(line);
      shown = std::move(line);
    }
    if (Status slept = clock.sleep(std::min<nanoseconds>(pause, left)); !slept) return slept;
    pause = NextPause(pause);
    if (clock.now() >= deadline) break;
    cluster::Readiness polled = Poll(services.cluster, *cfg, options.format, json);
    // One that the end cut short found nothing: what the one before found is
    // the answer.
    if (!polled.status && clock.now() >= deadline) break;
    last = std::move(polled);
  }

  if (options.format == "junit") {
    // The report is written even when the time is up.
    services.cluster.EndQueriesAt(std::chrono::steady_clock::time_point::max());
    Status report = services.cluster.ReadyReport(cfg->Namespace, options.format).status;
    if (!report) return report.error().Wrap("ready check failed: ");
  }
  if (json) {
    if (Status printed = log::PrintStdout(ReadinessDocument(last)); !printed) return printed;
  }
  if (!last.status) return last.status.error().Wrap("timed out waiting for readiness: ");
  if (options.format.empty() && !json) services.writeStderr("All containers are ready.\n");
  return Ok();
}

}  // namespace zorvan::operations

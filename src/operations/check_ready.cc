#include <algorithm>
#include <string>
#include <string_view>

#include "log/output.h"
#include "operations/operations.h"
#include "operations/steps.h"
#include "render/encoded_names.h"

namespace zorvan::operations {

namespace {

// A component is checked unless the overrides switch it off ("false" in any
// letter case); left empty, it is installed like any other.
bool SwitchedOff(std::string_view enabled) {
  constexpr std::string_view kOff = "false";
  return std::equal(enabled.begin(), enabled.end(), kOff.begin(), kOff.end(),
                    [](char a, char b) { return (a | 0x20) == b; });
}

// The answers of the checks so far, one after the other.
class Findings {
 public:
  explicit Findings(bool every) : every_(every) {}

  // Takes one check's answer; false once the checks stop.
  bool Take(cluster::Readiness answer) {
    // A state that cannot be read most likely means a cluster that does not
    // answer, and every check after it would wait as long.
    const bool unreadable =
        !answer.status && (answer.checked.empty() || answer.checked.back().state == "unknown");
    for (cluster::Checked& checked : answer.checked) found_.checked.push_back(std::move(checked));
    if (!answer.status && found_.status) {
      found_.status = std::move(answer.status);
      found_.pending = std::move(answer.pending);
    }
    return found_.status || (every_ && !unreadable);
  }

  cluster::Readiness Done() { return std::move(found_); }

 private:
  bool every_;
  cluster::Readiness found_{Ok(), {}, {}};
};

// Prints the document of what was found; the status is the verdict.
Status Answer(const cluster::Readiness& found) {
  if (Status printed = log::PrintStdout(ReadinessDocument(found)); !printed) return printed;
  return found.status;
}

// The checks in order, until `findings` stops them.
void RunChecks(ClusterClient& client, const config::Config& cfg, Findings& findings) {
  const std::string& ns = cfg.Namespace;
  if (!findings.Take(client.CheckReadyController())) return;
  if (!SwitchedOff(cfg.Cassandra.Enabled) && !findings.Take(client.CheckReadyDatastore(ns))) return;
  if (!(SwitchedOff(cfg.Logger.Enabled) && SwitchedOff(cfg.Metrics.Enabled)) &&
      !findings.Take(client.CheckReadyTelemetry(ns))) {
    return;
  }
  if (!SwitchedOff(cfg.Redis.Enabled) && !findings.Take(client.CheckReadyRedis(ns))) return;
  if (!findings.Take(client.CheckReadyOrg(ns, render::OrgScopeEncodedName(cfg.Org)))) return;
  for (const auto& env : cfg.Environments) {
    if (!findings.Take(client.CheckReadyEnv(ns, render::EnvScopeEncodedName(cfg.Org, env.Name)))) return;
  }
}

}  // namespace

cluster::Readiness CheckComponents(ClusterClient& client, const config::Config& cfg, bool every) {
  Findings findings(every);
  RunChecks(client, cfg, findings);
  return findings.Done();
}

Status CheckReadyOutput(const CheckReadyOptions& options) {
  if (Status valid = CheckOutputFormat(options.output); !valid) return valid;
  if (options.output == "json" && options.format == "junit") {
    return Error("--output json and --format junit cannot be used together");
  }
  return Ok();
}

Status CheckReady(const CheckReadyOptions& options, const Services& services) {
  if (Status valid = CheckReadyOutput(options); !valid) return valid;
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, /*clientSideDryRun=*/false);
  if (!validated) return validated;
  const bool json = options.output == "json";

  if (!options.format.empty()) {
    cluster::Readiness report = json ? services.cluster.PodStates(cfg->Namespace)
                                     : services.cluster.ReadyReport(cfg->Namespace, options.format);
    if (!report.status) report.status = report.status.error().Wrap("ready check failed: ");
    if (json) return Answer(report);
    return report.status;
  }
  cluster::Readiness components = CheckComponents(services.cluster, *cfg, /*every=*/json);
  if (json) return Answer(components);
  if (!components.status) return components.status;
  services.writeStderr("All containers are ready.\n");
  return Ok();
}

}  // namespace zorvan::operations

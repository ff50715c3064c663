/*
 * Installs the operators and their prerequisites in two rounds of manifests: a pre-init set, then,
 * once cert-manager's deployments are available, the final init set. runInit resolves the options
 * and configuration, checks the cluster, detects OpenShift and the mesh, and lets both facts
 * decide what is rendered and sent. The steps depend on their order, and the first failure ends
 * the run with what was already applied left in place. A client-side dry run skips the checks, the
 * deletions and the waiting, but still runs the detection and both applies.
 */
#include <string>
#include <utility>
#include <vector>

#include "cloud/cumora_settings_validation.h"
#include "cluster/detectors.h"
#include "cluster/kubectl.h"
#include "cluster/queries.h"
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "cmd/options.h"
#include "cmd/overrides_step.h"
#include "cmd/prerequisites.h"
#include "log/output.h"
#include "render/template_sets.h"

namespace zorvan::cmd {
namespace {

constexpr const char* kCertManagerNamespace = "cert-manager";
constexpr const char* kInstallJob = "zorvan-resources-install";
constexpr const char* kEnvoyFilter = "zorvan-envoyfilter";
// With the 300-second timeout given to kubectl, five attempts that each run out for one deployment
// last 5 x 300 = 1500 seconds, or 25 minutes.
constexpr int kWaitAttempts = 5;

const std::vector<std::string> kPreInitInclude = {"init", "peerauthentication"};

Status cleanUpZorvanSystemJob(const std::string& dryRunMode) {
  Status deleted = cluster::KubectlDeleteResource("Jobs", "zorvan-system", kInstallJob, dryRunMode);
  if (!deleted) {
    return Error("\nError while cleaning up " + std::string(kInstallJob) + " job:\n " +
                 deleted.error().message());
  }
  return Ok();
}

// Both renderers get the same include list, but only the first takes the exclude list. Without the
// mesh that list names peerauthentication, so of the two included names the first renderer is left
// with init.
Result<std::string> PreInitStream(bool orlanInstalled, config::Config& cfg) {
  const std::vector<std::string> exclude =
      orlanInstalled ? std::vector<std::string>{} : std::vector<std::string>{"peerauthentication"};
  auto templates = render::GetVelmInitYaml(kPreInitInclude, exclude, cfg);
  if (!templates) return templates.error();
  auto operators = render::GetPreInitYaml(kPreInitInclude, cfg);
  if (!operators) return operators.error();
  return render::JoinManifestStreams(std::move(*templates), *operators);
}

// Called only with the mesh installed, after the pre-init apply and before the final one, which
// then does not exclude the envoyfilter. A failed delete ends init before the final set is sent.
Status RemoveOldEnvoyFilter(const config::Config& cfg, const std::string& dryRunMode) {
  log::WriteStderr(
      "\ndeleting an existing envoyfilter before creating new one for supporting orlan upgrade...\n\n");
  Status deleted = cluster::KubectlDeleteResource("envoyfilters.networking.istio.io", cfg.IstioNamespace,
                                                  kEnvoyFilter, dryRunMode);
  if (!deleted) {
    return Error("unable to delete envoyfilter " + cfg.IstioNamespace + "." + kEnvoyFilter + ": " +
                 deleted.error().message());
  }
  log::WriteStderr("\nfinish cleaning up existing envoyfilter.\n\n");
  return Ok();
}

// cert-manager's webhook takes minutes to come up; kubectl waits up to 300
// seconds per attempt.
Status WaitForCertManager(const std::string& dryRun) {
  auto deployments = cluster::KubectlGetDeploymentNames(kCertManagerNamespace);
  if (!deployments) return deployments.error().Wrap("unable to determine deployment names from k8s: ");
  std::vector<std::pair<std::string, std::string>> options = {
      {"-n", kCertManagerNamespace}, {"--for", "condition=available"}, {"--timeout", "300s"}};
  // Positional arguments travel in the same list as the options, as pairs with an empty value.
  for (const auto& name : *deployments) options.emplace_back("deployment/" + name, "");

  log::WriteStderr(
      "\nWaiting for cert manager's pods to be running before proceeding (usually its webhook takes ~3 mins "
      "to "
      "come up completely)...");
  log::WriteStderr(
      "\nPlease re-run *init* again if this times out....(Also, check the health of cert manager components "
      "before the re-run)...\n\n");
  // Attempts follow each other without a pause, the first success ends the loop, and after five
  // failures only the last error is reported.
  Status waited = Ok();
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    waited = cluster::KubectlWait(options, dryRun);
    if (waited) return Ok();
  }
  return waited.error().Wrap("error waiting for init: ");
}

}  // namespace

Status runInit(const BoundFlags& flags) {
  // Resolved before anything else, so that a dry-run value it rejects ends the run before the
  // cluster is touched.
  auto deletionDryRun = DeletionDryRun(flags.init.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  DebugSwitch(flags.global, /*readVerbosity=*/true);
  const InitOptions options = ToInitOptions(flags.global, flags.init);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  const bool clientDryRun = IsClientSideDryRun(options.dryRun);

  if (!clientDryRun) {
    Status prerequisites = validatePreInit();
    if (!prerequisites) return prerequisites;
    // The literal false holds here because this branch is entered only when the run is not a
    // client-side dry run.
    Status validated = cloud::PlatformValidationGate(*cfg, /*clientSideDryRun=*/false);
    if (!validated) return validated;
  }

  auto openShift = cluster::IsOpenShift();
  if (!openShift) return openShift.error();
  auto orlan = cluster::OrlanInstalled();
  if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
  // Set before the first render, since the same configuration goes to every template set below.
  cfg->OrlanInstalled = *orlan;

  auto preInit = PreInitStream(*orlan, *cfg);
  if (!preInit) return preInit.error();
  log::WriteStderr("\nInvoking \"kubectl apply\" with pre-init YAML config...\n\n");
  Status applied = cluster::KubectlApply(*preInit, options.dryRun, options.printYaml, /*validate=*/true,
                                         options.verbosity);
  if (!applied) return applied.error().Wrap("unable to exec kubectl: ");

  if (*openShift) {
    log::WriteStderr("\nOpenShift platform detected...\n\n");
    auto constraints = render::GetOpenShiftYaml(*cfg);
    if (!constraints) return constraints.error();
    log::WriteStderr("\napplying scc for OpenShift...\n\n");
    Status ocApplied = cluster::OCExec({"apply"}, *constraints, options.dryRun, options.printYaml);
    if (!ocApplied) return ocApplied.error().Wrap("unable to exec oc: ");
  }

  // The two deletions in this block take the value that DeletionDryRun worked out, while the wait
  // takes options.dryRun as the user gave it.
  if (!clientDryRun) {
    if (*orlan) {
      Status removed = RemoveOldEnvoyFilter(*cfg, *deletionDryRun);
      if (!removed) return removed;
    }
    Status waited = WaitForCertManager(options.dryRun);
    if (!waited) return waited;
    Status cleaned = cleanUpZorvanSystemJob(*deletionDryRun);
    if (!cleaned) return cleaned;
    log::WriteStderr("\nAll init jobs are complete, proceeding...\n\n");
  }

  const std::vector<std::string> exclude =
      *orlan ? std::vector<std::string>{} : std::vector<std::string>{"envoyfilter"};
  auto finalInit = render::GetInitYaml({}, exclude, *cfg);
  if (!finalInit) return finalInit.error();
  log::WriteStderr("\nInvoking \"kubectl apply\" with final init YAML config...\n\n");
  Status serverSide = cluster::KubectlApplyForceServerSide(*finalInit, options.dryRun, options.printYaml,
                                                           /*validate=*/false, options.verbosity);
  if (!serverSide) return serverSide.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

}  // namespace zorvan::cmd

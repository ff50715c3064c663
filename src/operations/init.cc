/*
 * Installs what the components need before they can be applied, in two stages with a wait between
 * them. The pre-init set goes in first, followed on OpenShift by the security context constraints.
 * Then init waits for cert-manager's deployments, removes the old install job and applies the
 * final set. Whether Orlan is installed decides which templates are rendered and whether an old
 * envoyfilter is deleted on the way. Each step returns its error at once, so a later step runs
 * only when the earlier ones succeeded.
 */
#include <string>
#include <utility>
#include <vector>

#include "operations/operations.h"
#include "operations/ownership.h"
#include "operations/steps.h"
#include "render/template_sets.h"

namespace zorvan::operations {
namespace {

constexpr const char* kCertManagerNamespace = "cert-manager";
constexpr const char* kInstallJob = "zorvan-resources-install";
constexpr const char* kEnvoyFilter = "zorvan-envoyfilter";
// At 300 seconds per attempt, five attempts come to 1500 seconds, or 25 minutes, before init gives
// up.
constexpr int kWaitAttempts = 5;

// Include list for both halves of the pre-init stream; PreInitStream may still exclude
// peerauthentication from the init templates.
const std::vector<std::string> kPreInitInclude = {"init", "peerauthentication"};

Status CleanUpZorvanSystemJob(ClusterClient& cluster, const std::string& dryRunMode) {
  Status deleted = cluster.DeleteResource("Jobs", "zorvan-system", kInstallJob, dryRunMode);
  if (!deleted) {
    return Error("\nError while cleaning up " + std::string(kInstallJob) + " job:\n " +
                 deleted.error().message());
  }
  return Ok();
}

// Renders the init templates and the operators' pre-init set and joins them in that order into one
// stream, so that a single apply sends both. An error in either gives no stream at all.
Result<std::string> PreInitStream(bool orlanInstalled, config::Config& cfg, const std::string& base,
                                  const render::ClusterAccess& access) {
  // The exclusion outweighs the include list: without Orlan, peerauthentication is named in both
  // and is meant to stay out.
  const std::vector<std::string> exclude =
      orlanInstalled ? std::vector<std::string>{} : std::vector<std::string>{"peerauthentication"};
  auto templates = render::GetVelmInitYaml(kPreInitInclude, exclude, cfg, base, access);
  if (!templates) return templates.error();
  auto operators = render::GetPreInitYaml(kPreInitInclude, cfg, base, access);
  if (!operators) return operators.error();
  return render::JoinManifestStreams(std::move(*templates), *operators);
}

// Init calls this only with Orlan installed, the same case in which the final set is rendered
// without excluding envoyfilter. It has to run before that set is applied, or it would delete the
// new filter.
Status RemoveOldEnvoyFilter(const Services& services, const config::Config& cfg,
                            const std::string& dryRunMode) {
  services.progress(
      "\ndeleting an existing envoyfilter before creating new one for supporting orlan upgrade...\n\n");
  Status deleted = services.cluster.DeleteResource("envoyfilters.networking.istio.io", cfg.IstioNamespace,
                                                   kEnvoyFilter, dryRunMode);
  if (!deleted) {
    return Error("unable to delete envoyfilter " + cfg.IstioNamespace + "." + kEnvoyFilter + ": " +
                 deleted.error().message());
  }
  services.progress("\nfinish cleaning up existing envoyfilter.\n\n");
  return Ok();
}

// cert-manager's webhook takes minutes to come up; kubectl waits up to 300
// seconds per attempt.
Status WaitForCertManager(const Services& services, const std::string& dryRun) {
  auto deployments = services.cluster.GetDeploymentNames(kCertManagerNamespace);
  if (!deployments) return deployments.error().Wrap("unable to determine deployment names from k8s: ");
  std::vector<std::pair<std::string, std::string>> options = {
      {"-n", kCertManagerNamespace}, {"--for", "condition=available"}, {"--timeout", "300s"}};
  // A deployment is an argument of its own, not a flag with a value, so the second half of its
  // pair is empty: a deployment named web becomes {"deployment/web", ""}.
  for (const auto& name : *deployments) options.emplace_back("deployment/" + name, "");

  services.progress(
      "\nWaiting for cert manager's pods to be running before proceeding (usually its webhook takes ~3 mins "
      "to "
      "come up completely)...");
  services.progress(
      "\nPlease re-run *init* again if this times out....(Also, check the health of cert manager components "
      "before the re-run)...\n\n");
  Status waited = Ok();
  // Any failure is retried, not just a timeout, and without a pause in between. The loop runs at
  // least once, so after it waited holds the error of the last attempt.
  for (int attempt = 0; attempt < kWaitAttempts; ++attempt) {
    waited = services.cluster.Wait(options, dryRun);
    if (waited) return Ok();
  }
  return waited.error().Wrap("error waiting for init: ");
}

}  // namespace

// Two forms of the dry-run value are in use below: options.dryRun goes to the applies and the
// wait, and the one from DeletionDryRun to the resource deletions and ApplyMarkingCreated.
Status Init(const InitOptions& options, const Services& services) {
  auto deletionDryRun = DeletionDryRun(options.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  const bool clientDryRun = IsClientSideDryRun(options.dryRun);

  // A client-side dry run skips these checks, but the OpenShift and Orlan queries after them run
  // in every mode.
  if (!clientDryRun) {
    Status prerequisites = ValidatePreInit(services.cluster);
    if (!prerequisites) return prerequisites;
    Status validated = services.validatePlatform(*cfg, /*clientSideDryRun=*/false);
    if (!validated) return validated;
  }

  auto openShift = services.cluster.IsOpenShift();
  if (!openShift) return openShift.error();
  auto orlan = services.cluster.OrlanInstalled();
  if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
  // Has to be set before the renders below, which are given this cfg.
  cfg->OrlanInstalled = *orlan;

  // Both sets are rendered before anything changes, so that a template that
  // fails leaves the cluster as it was.
  const render::ClusterAccess access = RenderAccess(services, !options.rotateCertificates);
  // Both sets are rendered with the same access, so the choice to keep or rotate certificates
  // holds for the two alike.
  auto preInit = PreInitStream(*orlan, *cfg, services.baseDirectory, access);
  if (!preInit) return preInit.error();
  const std::vector<std::string> exclude =
      *orlan ? std::vector<std::string>{} : std::vector<std::string>{"envoyfilter"};
  auto finalInit = render::GetInitYaml({}, exclude, *cfg, services.baseDirectory, access);
  if (!finalInit) return finalInit.error();

  services.progress("\nInvoking \"kubectl apply\" with pre-init YAML config...\n\n");
  // The callback takes this view's address, so it must stay in scope until ApplyMarkingCreated
  // returns.
  const std::string_view preInitStream = *preInit;
  Status applied = ApplyMarkingCreated(services.cluster, preInitStream, *deletionDryRun, [&]() -> Status {
    Status done = services.cluster.Apply(cluster::ManifestPieces(&preInitStream, 1), options.dryRun,
                                         options.printYaml, /*validate=*/true, options.verbosity);
    if (!done) return done.error().Wrap("unable to exec kubectl: ");
    return Ok();
  });
  if (!applied) return applied;

  // Comes after the pre-init apply and before the wait for cert-manager.
  if (*openShift) {
    services.progress("\nOpenShift platform detected...\n\n");
    auto constraints = render::GetOpenShiftYaml(*cfg, services.baseDirectory, access);
    if (!constraints) return constraints.error();
    services.progress("\napplying scc for OpenShift...\n\n");
    Status ocApplied = ApplyMarkingCreated(services.cluster, *constraints, *deletionDryRun, [&]() -> Status {
      Status done = services.cluster.OCExec({"apply"}, *constraints, options.dryRun, options.printYaml);
      if (!done) return done.error().Wrap("unable to exec oc: ");
      return Ok();
    });
    if (!ocApplied) return ocApplied;
  }

  // A client-side dry run goes straight to the final set. Any other dry run still takes these
  // steps, with its mode passed to each deletion and to the wait.
  if (!clientDryRun) {
    if (*orlan) {
      Status removed = RemoveOldEnvoyFilter(services, *cfg, *deletionDryRun);
      if (!removed) return removed;
    }
    Status waited = WaitForCertManager(services, options.dryRun);
    if (!waited) return waited;
    Status cleaned = CleanUpZorvanSystemJob(services.cluster, *deletionDryRun);
    if (!cleaned) return cleaned;
    services.progress("\nAll init jobs are complete, proceeding...\n\n");
  }

  services.progress("\nInvoking \"kubectl apply\" with final init YAML config...\n\n");
  return ApplyMarkingCreated(services.cluster, *finalInit, *deletionDryRun, [&]() -> Status {
    Status done = services.cluster.ApplyForceServerSide(*finalInit, options.dryRun, options.printYaml,
                                                        /*validate=*/false, options.verbosity);
    if (!done) return done.error().Wrap("unable to exec kubectl: ");
    return Ok();
  });
}

}  // namespace zorvan::operations

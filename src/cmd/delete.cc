/*
 * Deletes resources by rendering their manifests and piping them to kubectl, or to oc for the
 * OpenShift constraints. The dry-run mode, the overrides and the rendering of the components are
 * settled before the first deletion, so an error in one of them leaves the cluster untouched. Then
 * the datastore jobs go, then the components and, with --all, the init sets. The first failure
 * ends the run, and what was deleted before it stays deleted.
 */
#include <string>
#include <vector>

#include "cloud/cumora_settings_validation.h"
#include "cluster/detectors.h"
#include "cluster/kubectl.h"
#include "cluster/queries.h"
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "cmd/options.h"
#include "cmd/overrides_step.h"
#include "log/logger.h"
#include "log/output.h"
#include "render/template_sets.h"

namespace zorvan::cmd {
namespace {

// Jobs that the organization's resources started for the datastore.
Status deleteCassandraJobs(const std::string& namespaceName, const std::string& dryRunMode) {
  auto jobs = cluster::KubectlGetResourceNames("Jobs", namespaceName, "", "ZorvanOrganization");
  if (!jobs) {
    return Error("\nError while listing jobs in " + namespaceName + " namespace:\n " +
                 jobs.error().message());
  }
  // The jobs go one call at a time, so a failure leaves the later ones in place. An empty list is
  // a success.
  for (const auto& job : *jobs) {
    Status deleted = cluster::KubectlDeleteResource("Jobs", namespaceName, job, dryRunMode);
    if (!deleted) return Error("\nError while cleaning up " + job + " job:\n " + deleted.error().message());
  }
  return Ok();
}

// Keeps a reference to the options, which must outlive it. Both overloads take the render result
// unopened: a failed render comes back as the error without kubectl being started, and a render
// call can be passed straight in.
class Deleter {
 public:
  explicit Deleter(const DeleteOptions& options) : options_(options) {}

  Status Delete(const Result<std::string>& stream) const {
    if (!stream) return stream.error();
    // The manifest goes in as a single piece. The piece is passed by address, so the view needs a
    // name and has to live until Pipe returns.
    const std::string_view whole = *stream;
    return Pipe(cluster::ManifestPieces(&whole, 1));
  }
  Status Delete(const Result<text_template::Output>& stream) const {
    if (!stream) return stream.error();
    return Pipe(stream->pieces());
  }

 private:
  Status Pipe(cluster::ManifestPieces manifest) const {
    Status deleted =
        cluster::KubectlDelete(manifest, options_.dryRun, options_.printYaml, options_.verbosity);
    if (!deleted) return deleted.error().Wrap("unable to exec kubectl: ");
    return Ok();
  }

  const DeleteOptions& options_;
};

// Everything init installed, after the components: the final init set, the
// operators' pre-init set, the init templates and, on OpenShift, the
// security context constraints.
Status DeleteInitSets(const DeleteOptions& options, const Deleter& deleter, config::Config& cfg) {
  auto orlan = cluster::OrlanInstalled();
  if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
  // Gives an empty list when Orlan is installed and a list of the one name when it is not.
  const auto without = [&](const char* name) {
    return *orlan ? std::vector<std::string>{} : std::vector<std::string>{name};
  };
  Status step = deleter.Delete(render::GetInitYaml({}, without("envoyfilter"), cfg));
  if (!step) return step;
  step = deleter.Delete(render::GetPreInitYaml({"init", "peerauthentication"}, cfg));
  if (!step) return step;
  step = deleter.Delete(render::GetVelmInitYaml({"init"}, without("peerauthentication"), cfg));
  if (!step) return step;

  auto openShift = cluster::IsOpenShift();
  if (!openShift) return openShift.error();
  // A cluster that is not OpenShift has no constraints to remove, so the work ends here as a
  // success.
  if (!*openShift) return Ok();
  log::WriteStderr("\nOpenShift platform detected...\n\n");
  auto constraints = render::GetOpenShiftYaml(cfg);
  if (!constraints) return constraints.error();
  log::WriteStderr("\ndeleting scc for OpenShift...\n\n");
  Status deleted = cluster::OCExec({"delete"}, *constraints, options.dryRun, options.printYaml);
  if (!deleted) return deleted.error().Wrap("unable to exec oc: ");
  return Ok();
}

}  // namespace

Status runDelete(const BoundFlags& flags) {
  // Comes first so that a bad --dry-run value is reported before anything is loaded or deleted.
  // The result is used for the jobs only; the manifests are deleted with options.dryRun.
  auto deletionDryRun = DeletionDryRun(flags.remove.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  DebugSwitch(flags.global, /*readVerbosity=*/true);
  const DeleteOptions options = ToDeleteOptions(flags.global, flags.remove);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  Status validated = cloud::PlatformValidationGate(*cfg, IsClientSideDryRun(options.dryRun));
  if (!validated) return validated;

  // With --all every component goes, whatever --settings names.
  const bool all = options.all;
  render::ComponentSelection components = options.selection;
  // Clears the setting in a copy: "--all --settings virtualhosts" renders as if --settings had not
  // been given, while options stays as it was read.
  if (all) components.settings.clear();
  auto stream = render::GetComponentsManifest(components, *cfg);
  if (!stream) return stream.error();

  // The jobs are not part of the rendered set; they go (or are dry-run)
  // only once the selection has been rendered.
  if (options.selection.datastore) {
    log::Logger("Deleting cassandra related jobs");
    Status jobs = deleteCassandraJobs(cfg->Namespace, *deletionDryRun);
    if (!jobs) return jobs.error().Wrap("unable to delete jobs: ");
  }

  log::WriteStderr("\nInvoking \"kubectl delete\" with YAML config...\n\n");
  const Deleter deleter(options);
  Status step = deleter.Delete(stream);
  // Without --all the result for the components is the final one. With it, the init sets are
  // touched only after the components were deleted without an error.
  if (!step || !all) return step;
  return DeleteInitSets(options, deleter, *cfg);
}

}  // namespace zorvan::cmd

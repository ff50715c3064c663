#include <functional>
#include <set>
#include <string>
#include <vector>

#include "operations/operations.h"
#include "operations/ownership.h"
#include "operations/steps.h"
#include "render/template_sets.h"

namespace zorvan::operations {
namespace {

// Jobs that the organization's resources started for the datastore.
Status DeleteCassandraJobs(ClusterClient& client, const std::string& namespaceName,
                           const std::string& dryRunMode) {
  auto jobs = client.GetResourceNames("Jobs", namespaceName, "", "ZorvanOrganization");
  if (!jobs) {
    return Error("\nError while listing jobs in " + namespaceName + " namespace:\n " +
                 jobs.error().message());
  }
  for (const auto& job : *jobs) {
    Status deleted = client.DeleteResource("Jobs", namespaceName, job, dryRunMode);
    if (!deleted) return Error("\nError while cleaning up " + job + " job:\n " + deleted.error().message());
  }
  return Ok();
}

class Deleter {
 public:
  Deleter(const DeleteOptions& options, const Services& services)
      : options_(options), cluster_(services.cluster), writeStderr_(services.writeStderr) {}

  // Deletes what zorvanctl created of a set of init's: a namespace or
  // cluster-wide object that it did not create stays.
  Status DeleteOwned(const Result<std::string>& stream) {
    if (!stream) return stream.error();
    return Delete(Owned(*stream));
  }
  Result<std::string> Owned(std::string_view stream) {
    return OwnedPart(cluster_, stream, writeStderr_, reported_);
  }

  Status Delete(const Result<std::string>& stream) const {
    if (!stream) return stream.error();
    const std::string_view whole = *stream;
    return Pipe(cluster::ManifestPieces(&whole, 1));
  }
  Status Delete(const Result<text_template::Output>& stream) const {
    if (!stream) return stream.error();
    return Pipe(stream->pieces());
  }

 private:
  Status Pipe(cluster::ManifestPieces manifest) const {
    Status deleted = cluster_.Delete(manifest, options_.dryRun, options_.printYaml, options_.verbosity);
    if (!deleted) return deleted.error().Wrap("unable to exec kubectl: ");
    return Ok();
  }

  const DeleteOptions& options_;
  ClusterClient& cluster_;
  std::function<void(std::string_view)> writeStderr_;
  std::set<std::string> reported_;  // the objects left in place, named once
};

// The diagnostic collector, when it is installed: a set that does not render
// is taken for one never installed when the collector's namespace is not
// there.
Status DeleteCollector(const Services& services, Deleter& deleter, const config::Config& cfg) {
  auto stream = render::GetDiagnosticYaml(cfg, services.baseDirectory,
                                          RenderAccess(services, /*keepCertificates=*/false));
  if (!stream) {
    const std::string& home = cfg.ZorvanDiagnosticCollectorNamespace;
    if (home.empty()) return stream.error();
    auto live = services.cluster.GetObjects({{"v1", "Namespace", home}});
    if (!live) return live.error().Wrap("unable to check for the diagnostic collector: ");
    return live->empty() ? Ok() : stream.error();
  }
  services.progress("\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n");
  return deleter.DeleteOwned(stream);
}

// Everything init installed, after the components: the final init set, the
// operators' pre-init set, the init templates and, on OpenShift, the
// security context constraints.
Status DeleteInitSets(const DeleteOptions& options, const Services& services, Deleter& deleter,
                      config::Config& cfg) {
  auto orlan = services.cluster.OrlanInstalled();
  if (!orlan) return orlan.error().Wrap("error checking if Orlan installed, ");
  const auto without = [&](const char* name) {
    return *orlan ? std::vector<std::string>{} : std::vector<std::string>{name};
  };
  const std::string& base = services.baseDirectory;
  const render::ClusterAccess access = RenderAccess(services, /*keepCertificates=*/false);
  Status step = deleter.DeleteOwned(render::GetInitYaml({}, without("envoyfilter"), cfg, base, access));
  if (!step) return step;
  step = deleter.DeleteOwned(render::GetPreInitYaml({"init", "peerauthentication"}, cfg, base, access));
  if (!step) return step;
  step = deleter.DeleteOwned(
      render::GetVelmInitYaml({"init"}, without("peerauthentication"), cfg, base, access));
  if (!step) return step;

  auto openShift = services.cluster.IsOpenShift();
  if (!openShift) return openShift.error();
  if (!*openShift) return Ok();
  services.progress("\nOpenShift platform detected...\n\n");
  auto rendered = render::GetOpenShiftYaml(cfg, base, access);
  if (!rendered) return rendered.error();
  auto constraints = deleter.Owned(*rendered);
  if (!constraints) return constraints.error();
  services.progress("\ndeleting scc for OpenShift...\n\n");
  Status deleted = services.cluster.OCExec({"delete"}, *constraints, options.dryRun, options.printYaml);
  if (!deleted) return deleted.error().Wrap("unable to exec oc: ");
  return Ok();
}

}  // namespace

// Deleting needs the objects' names alone: no secret is read for the
// certificates in them.
Status Delete(const DeleteOptions& options, const Services& services) {
  auto deletionDryRun = DeletionDryRun(options.dryRun);
  if (!deletionDryRun) return deletionDryRun.error();
  // All deletes every component: a settings group next to it asks for far
  // less than would go.
  if (options.all && !options.selection.settings.empty()) {
    return Error("--settings cannot be combined with --all: --all deletes every component");
  }
  Status settings = render::CheckSettingsGroup(options.selection.settings);
  if (!settings) return settings;
  SwitchDebug(options.debug);
  auto cfg = LoadOverrides(options, services);
  if (!cfg) return cfg.error();
  Status validated = services.validatePlatform(*cfg, IsClientSideDryRun(options.dryRun));
  if (!validated) return validated;

  auto stream = render::GetComponentsManifest(options.selection, *cfg, services.baseDirectory,
                                              RenderAccess(services, /*keepCertificates=*/false));
  if (!stream) return stream.error();

  // The jobs are not part of the rendered set; they go (or are dry-run)
  // only once the selection has been rendered.
  if (options.selection.datastore) {
    services.progress("Deleting cassandra related jobs\n");
    Status jobs = DeleteCassandraJobs(services.cluster, cfg->Namespace, *deletionDryRun);
    if (!jobs) return jobs.error().Wrap("unable to delete jobs: ");
  }

  services.progress("\nInvoking \"kubectl delete\" with YAML config...\n\n");
  Deleter deleter(options, services);
  Status step = deleter.Delete(stream);
  if (!step || !options.all) return step;
  step = DeleteCollector(services, deleter, *cfg);
  if (!step) return step;
  return DeleteInitSets(options, services, deleter, *cfg);
}

}  // namespace zorvan::operations

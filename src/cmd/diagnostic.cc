/*
 * Applies or deletes a diagnostic YAML set with kubectl. Both handlers check the dry-run value
 * first, then set the debug switch, load the overrides, render the set and hand it to kubectl; the
 * first failure ends the run. Applying also passes the overrides through a validation gate before
 * rendering, which deleting does not.
 */
#include <string>
#include <vector>

#include "cloud/cumora_settings_validation.h"
#include "cluster/kubectl.h"
#include "cmd/commands.h"
#include "cmd/handler_steps.h"
#include "cmd/options.h"
#include "cmd/overrides_step.h"
#include "log/output.h"
#include "render/template_sets.h"

namespace zorvan::cmd {

Status runDiagnostic(const GlobalFlags& global, const std::string& dryRun) {
  // The converted mode is dropped, and the options below are built from the text as given. The
  // call stands here so that a refused value ends the run before the overrides are read.
  auto checked = DeletionDryRun(dryRun);
  if (!checked) return checked.error();
  DebugSwitch(global, /*readVerbosity=*/true);
  const DiagnosticOptions options = ToDiagnosticOptions(global, dryRun);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  // The gate is told whether the dry run is client-side, so "server" reaches it as false.
  Status validated = cloud::PlatformValidationGate(*cfg, IsClientSideDryRun(options.dryRun));
  if (!validated) return validated;
  auto stream = render::GetDiagnosticYaml(*cfg);
  if (!stream) return stream.error();
  log::WriteStderr("\nInvoking \"kubectl apply\" with diagnostic YAML config...\n\n");
  Status applied = cluster::KubectlApply(*stream, options.dryRun, options.printYaml, /*validate=*/false,
                                         options.verbosity);
  if (!applied) return applied.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

// Never prints the rendered set.
Status runDiagnosticDelete(const GlobalFlags& global) {
  auto checked = DeletionDryRun(global.dryRun);
  if (!checked) return checked.error();
  DebugSwitch(global, /*readVerbosity=*/true);
  const DiagnosticOptions options = ToDiagnosticOptions(global, global.dryRun);
  auto cfg = LoadOverrides(options.overridesPath);
  if (!cfg) return cfg.error();
  auto stream = render::GetDiagnosticYaml(*cfg);
  if (!stream) return stream.error();
  log::WriteStderr("\nInvoking \"kubectl delete\" with diagnostic YAML config...\n\n");
  Status deleted = cluster::KubectlDelete(*stream, options.dryRun, /*printYaml=*/false, options.verbosity);
  if (!deleted) return deleted.error().Wrap("unable to exec kubectl: ");
  return Ok();
}

}  // namespace zorvan::cmd

/*
 * Turns the fields bound to command-line flags into the option structs that the operations take.
 * Converters whose options carry an overrides path start from Loading, which fills that path and
 * the debug switch, and those that select components add Selection. The rest is copied from the
 * global flags or from the command's own. The choice matters where both have a field of the same
 * name: the command's own flag receives the value, so its own field has to be read.
 */
#include "cmd/options.h"

namespace zorvan::cmd {
namespace {

// org and env come in as parameters because the caller has to pass the command's own values:
// GlobalFlags::org is a string, while the selection is given a bool.
render::ComponentSelection Selection(const GlobalFlags& global, bool org, const std::string& env) {
  render::ComponentSelection selection;
  selection.org = org;
  selection.env = env;
  selection.allEnvs = global.allEnvs;
  selection.datastore = global.datastore;
  selection.telemetry = global.telemetry;
  selection.redis = global.redis;
  selection.settings = global.settings;
  return selection;
}

// --verbose turns the debug log on; so does --v > 0 for the commands that
// pass a verbosity on to kubectl.
template <typename Options>
Options Loading(const GlobalFlags& global, bool readVerbosity) {
  Options options;
  options.overridesPath = global.overridesPath;
  // With verbose unset, v = 2 turns debug on for apply but not for check-ready, which passes
  // readVerbosity as false; a v of 0 or below leaves it off for both.
  options.debug = global.verbose || (readVerbosity && global.v > 0);
  return options;
}

}  // namespace

operations::InitOptions ToInitOptions(const GlobalFlags& global, const InitFlags& own) {
  auto options = Loading<operations::InitOptions>(global, /*readVerbosity=*/true);
  options.dryRun = own.dryRun;
  options.printYaml = global.printYaml;
  options.verbosity = global.v;
  options.rotateCertificates = own.rotateCertificates;
  return options;
}

operations::ApplyOptions ToApplyOptions(const GlobalFlags& global, const ApplyFlags& own) {
  auto options = Loading<operations::ApplyOptions>(global, /*readVerbosity=*/true);
  options.selection = Selection(global, own.org, own.env);
  options.dryRun = own.dryRun;
  options.restore = own.restore;
  options.printYaml = global.printYaml;
  options.verbosity = global.v;
  options.prune = own.prune;
  options.rotateCertificates = own.rotateCertificates;
  return options;
}

operations::DiffOptions ToDiffOptions(const GlobalFlags& global, const DiffFlags& own) {
  auto options = Loading<operations::DiffOptions>(global, /*readVerbosity=*/true);
  options.selection = Selection(global, own.org, own.env);
  options.printYaml = global.printYaml;
  options.verbosity = global.v;
  options.prune = own.prune;
  options.rotateCertificates = own.rotateCertificates;
  return options;
}

operations::DeleteOptions ToDeleteOptions(const GlobalFlags& global, const DeleteFlags& own) {
  auto options = Loading<operations::DeleteOptions>(global, /*readVerbosity=*/true);
  options.selection = Selection(global, own.org, own.env);
  options.all = own.all;
  options.dryRun = own.dryRun;
  options.printYaml = global.printYaml;
  options.verbosity = global.v;
  return options;
}

operations::CheckReadyOptions ToCheckReadyOptions(const GlobalFlags& global, const CheckReadyFlags& own) {
  auto options = Loading<operations::CheckReadyOptions>(global, /*readVerbosity=*/false);
  options.format = own.format;
  options.output = own.output;
  options.wait = own.wait;
  return options;
}

// The values are positional, so verbose, org and env have to stay in the order that EncodeOptions
// expects.
operations::EncodeOptions ToEncodeOptions(const GlobalFlags& global, const EncodeFlags& own) {
  return {global.verbose, own.org, own.env};
}

operations::DiagnosticOptions ToDiagnosticOptions(const GlobalFlags& global, const std::string& dryRun) {
  auto options = Loading<operations::DiagnosticOptions>(global, /*readVerbosity=*/true);
  options.dryRun = dryRun;
  options.printYaml = global.printYaml;
  options.verbosity = global.v;
  return options;
}

// Positional as well, and independent of the global flags: the four values come from the template
// sub-commands' own flags.
operations::TemplateOptions ToTemplateOptions(const TemplateFlags& own) {
  return {own.openShift, own.orlanInstalled, own.outputDir, own.force};
}

}  // namespace zorvan::cmd

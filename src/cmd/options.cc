#include "cmd/options.h"

namespace zorvan::cmd {
namespace {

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

}  // namespace

InitOptions ToInitOptions(const GlobalFlags& global, const InitFlags& own) {
  return {global.overridesPath, own.dryRun, global.printYaml, global.v};
}

ApplyOptions ToApplyOptions(const GlobalFlags& global, const ApplyFlags& own) {
  return {global.overridesPath, global.v,    Selection(global, own.org, own.env),
          own.dryRun,           own.restore, global.printYaml};
}

DeleteOptions ToDeleteOptions(const GlobalFlags& global, const DeleteFlags& own) {
  return {global.overridesPath, global.v, own.dryRun, Selection(global, own.org, own.env), own.all,
          global.printYaml};
}

CheckReadyOptions ToCheckReadyOptions(const GlobalFlags& global, const CheckReadyFlags& own) {
  return {global.overridesPath, own.format};
}

DiagnosticOptions ToDiagnosticOptions(const GlobalFlags& global, const std::string& dryRun) {
  return {global.overridesPath, dryRun, global.printYaml, global.v};
}

}  // namespace zorvan::cmd

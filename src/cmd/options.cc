#include "cmd/options.h"

#include "cmd/handler_steps.h"

namespace zorvan::cmd {

Result<InitOptions> ReadInitOptions(Command& command) {
  InitOptions options;
  options.overridesPath = OverridesPath(command);
  auto dryRun = ReadString(command, "dry-run");
  if (!dryRun) return dryRun.error();
  options.dryRun = *dryRun;
  options.printYaml = ReadBoolOrFalse(command, "print-yaml");
  options.verbosity = DebugSwitch(command, /*readVerbosity=*/true);
  return options;
}

Result<ApplyOptions> ReadApplyOptions(Command& command) {
  ApplyOptions options;
  options.overridesPath = OverridesPath(command);
  options.verbosity = DebugSwitch(command, /*readVerbosity=*/true);
  auto org = ReadBool(command, "org");
  if (!org) return org.error();
  options.selection.org = *org;
  auto env = ReadString(command, "env");
  if (!env) return env.error();
  options.selection.env = *env;
  options.selection.datastore = ReadBoolOrFalse(command, "datastore");
  options.selection.telemetry = ReadBoolOrFalse(command, "telemetry");
  options.selection.redis = ReadBoolOrFalse(command, "redis");
  options.selection.allEnvs = ReadBoolOrFalse(command, "all-envs");
  auto dryRun = ReadString(command, "dry-run");
  if (!dryRun) return dryRun.error();
  options.dryRun = *dryRun;
  auto restore = ReadBool(command, "restore");
  if (!restore) return restore.error();
  options.restore = *restore;
  options.printYaml = ReadBoolOrFalse(command, "print-yaml");
  options.selection.settings = ReadStringOrEmpty(command, "settings");
  return options;
}

Result<DeleteOptions> ReadDeleteOptions(Command& command) {
  DeleteOptions options;
  options.overridesPath = OverridesPath(command);
  options.verbosity = DebugSwitch(command, /*readVerbosity=*/true);
  auto dryRun = ReadString(command, "dry-run");
  if (!dryRun) return dryRun.error();
  options.dryRun = *dryRun;
  auto org = ReadBool(command, "org");
  if (!org) return org.error();
  options.selection.org = *org;
  auto env = ReadString(command, "env");
  if (!env) return env.error();
  options.selection.env = *env;
  options.selection.datastore = ReadBoolOrFalse(command, "datastore");
  options.selection.telemetry = ReadBoolOrFalse(command, "telemetry");
  options.selection.redis = ReadBoolOrFalse(command, "redis");
  options.selection.allEnvs = ReadBoolOrFalse(command, "all-envs");
  options.printYaml = ReadBoolOrFalse(command, "print-yaml");
  options.selection.settings = ReadStringOrEmpty(command, "settings");
  return options;
}

CheckReadyOptions ReadCheckReadyOptions(Command& command) {
  CheckReadyOptions options;
  options.overridesPath = OverridesPath(command);
  DebugSwitch(command, /*readVerbosity=*/false);
  return options;
}

Result<DiagnosticOptions> ReadDiagnosticOptions(Command& command) {
  DiagnosticOptions options;
  options.overridesPath = OverridesPath(command);
  auto dryRun = ReadString(command, "dry-run");
  if (!dryRun) return dryRun.error();
  options.dryRun = *dryRun;
  options.printYaml = ReadBoolOrFalse(command, "print-yaml");
  options.verbosity = DebugSwitch(command, /*readVerbosity=*/true);
  return options;
}

DiagnosticOptions ReadDiagnosticDeleteOptions(Command& command) {
  DiagnosticOptions options;
  options.overridesPath = OverridesPath(command);
  options.dryRun = ReadStringOrEmpty(command, "dry-run");
  options.verbosity = DebugSwitch(command, /*readVerbosity=*/true);
  return options;
}

}  // namespace zorvan::cmd

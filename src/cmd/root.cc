#include <chrono>

#include "cloud/http_transport.h"
#include "cluster/kubectl.h"
#include "cluster/signals.h"
#include "cmd/commands.h"
#include "cmd/completion_command.h"
#include "cmd/help.h"

namespace zorvan::cmd {

namespace {

// The flags' help texts.
constexpr std::string_view kPrintYaml = "print the yaml configuration to std out";
constexpr std::string_view kFileOverrideConfig =
    "file to load overrides yaml output (./overrides.yaml is default)";
constexpr std::string_view kVerbose =
    "print verbose logs to std err (Deprecated: please use --v=<int> similar to kubectl -v=<int>)";
constexpr std::string_view kV =
    "print verbose logs to std err. Note: it is the same as kubectl -v=<int> option";
constexpr std::string_view kSettings =
    "settings for components. Currently only `virtualhosts` for runtime is supported";
constexpr std::string_view kDryRun = "--dry-run=true/false (pre 1.18.x kubectl) or none/client/server";
constexpr std::string_view kOrg =
    "This flag will apply configuration to org scope components like zorvan-connect-agent, zorvan-zezu and "
    "zorvan-watcher";
constexpr std::string_view kEnv =
    "Zorvan environment name. This flag will apply configuration to env scope components like "
    "zorvan-runtime, zorvan-synchronizer and zorvan-ridu";
constexpr std::string_view kAllEnvs = "all environments under the given org from the override config file";
constexpr std::string_view kDatastore = "apply configuration for cassandra";
constexpr std::string_view kTelemetry =
    "apply configuration for telemetry components like zorvan-logger and zorvan-metrics";
constexpr std::string_view kRedis = "apply configuration for redis components";
constexpr std::string_view kRestore = "This flag will restore the data from a backup snapshot";
constexpr std::string_view kAll = "deletes all the Zorvan components including Zorvan operators.";
constexpr std::string_view kFormat = "currently, junit is the only supported format";
constexpr std::string_view kWait =
    "wait until every component is ready, checking again for at most this long (e.g. 90s, 10m, 1h30m); 0 "
    "checks once";
constexpr std::string_view kContext = "The name of the kubeconfig context to use";
constexpr std::string_view kKubeconfig = "Path to the kubeconfig file to use for CLI requests.";

constexpr char kNoShorthand = '\0';

Flag BoolFlag(std::string name, std::string_view usage, bool* field) {
  return Flag(std::move(name), kNoShorthand, FlagType::kBool, "false", std::string(usage)).Bind(field);
}

Flag StringFlag(std::string name, std::string_view usage, std::string* field, char shorthand = kNoShorthand,
                std::string defaultValue = "") {
  return Flag(std::move(name), shorthand, FlagType::kString, std::move(defaultValue), std::string(usage))
      .Bind(field);
}

void AddGlobalFlags(Command& root, GlobalFlags& global) {
  root.AddPersistentFlag(BoolFlag("print-yaml", kPrintYaml, &global.printYaml));
  root.AddPersistentFlag(
      StringFlag("file-override-config", kFileOverrideConfig, &global.overridesPath, 'f', "overrides.yaml"));
  root.AddPersistentFlag(BoolFlag("verbose", kVerbose, &global.verbose));
  root.AddPersistentFlag(Flag("v", kNoShorthand, FlagType::kInt8, "0", std::string(kV)).Bind(&global.v));
  root.AddPersistentFlag(StringFlag("settings", kSettings, &global.settings, 's'));
  root.AddPersistentFlag(StringFlag("dry-run", kDryRun, &global.dryRun));
  root.AddPersistentFlag(StringFlag("org", kOrg, &global.org));
  root.AddPersistentFlag(StringFlag("env", kEnv, &global.env));
  root.AddPersistentFlag(BoolFlag("all-envs", kAllEnvs, &global.allEnvs));
  root.AddPersistentFlag(BoolFlag("datastore", kDatastore, &global.datastore));
  root.AddPersistentFlag(BoolFlag("telemetry", kTelemetry, &global.telemetry));
  root.AddPersistentFlag(BoolFlag("redis", kRedis, &global.redis));
  root.AddPersistentFlag(StringFlag("context", kContext, &global.context));
  root.AddPersistentFlag(StringFlag("kubeconfig", kKubeconfig, &global.kubeconfig));
}

// A handler that reads the bound fields, which it keeps alive.
template <typename Run>
Handler Reading(std::shared_ptr<const BoundFlags> flags, Run run) {
  return [flags = std::move(flags), run](Command&, const std::vector<std::string>&) { return run(*flags); };
}

constexpr const char* kDiagnosticShort = "a command utility for finding k8s network setup for Zorvan Mivra";

}  // namespace

std::unique_ptr<Command> NewRootCommand() {
  auto root = std::make_unique<Command>(
      "zorvanctl", "zorvanctl provides commands to apply Zorvan Mivra software in Kubernetes.");
  auto flags = std::make_shared<BoundFlags>();
  AddGlobalFlags(*root, flags->global);

  Command& init = root->AddCommand(std::make_unique<Command>(
      "init", "installs Zorvan Operators and CRDs in zorvan-system namespace",
      "This command will install Zorvan k8s operators and pre-req resources for installing Zorvan Mivra "
      "components",
      Reading(flags, runInit)));
  init.takesNoArgs = true;
  init.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->init.dryRun));

  Command& apply = root->AddCommand(std::make_unique<Command>(
      "apply", "installs Zorvan Mivra components in runtime plane.",
      "This command applies configuration for Cassandra and the Runtime components of Zorvan Mivra.",
      Reading(flags, runApplyVelm)));
  apply.takesNoArgs = true;
  apply.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->apply.dryRun));
  apply.AddLocalFlag(BoolFlag("org", kOrg, &flags->apply.org));
  apply.AddLocalFlag(StringFlag("env", kEnv, &flags->apply.env));
  apply.AddLocalFlag(BoolFlag("restore", kRestore, &flags->apply.restore));

  Command& remove = root->AddCommand(
      std::make_unique<Command>("delete", "Deletes Zorvan Mivra Components within a namespace",
                                "This command deletes Cassandra and the Runtime components for Zorvan Mivra.",
                                Reading(flags, runDelete)));
  remove.takesNoArgs = true;
  remove.AddLocalFlag(BoolFlag("all", kAll, &flags->remove.all));
  remove.AddLocalFlag(BoolFlag("org", kOrg, &flags->remove.org));
  remove.AddLocalFlag(StringFlag("env", kEnv, &flags->remove.env));
  remove.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->remove.dryRun));

  root->AddCommand(std::make_unique<Command>("version", "Print the version number of zorvanctl",
                                             "All software has versions. This is zorvanctl's", RunVersion));

  Command& checkReady = root->AddCommand(std::make_unique<Command>(
      "check-ready", "Check the readiness status of Zorvan Mivra", "", Reading(flags, runCheckReady)));
  checkReady.takesNoArgs = true;
  checkReady.AddLocalFlag(
      Flag("format", kNoShorthand, FlagType::kString, "", std::string(kFormat), /*hidden=*/true)
          .Bind(&flags->checkReady.format));
  checkReady.AddLocalFlag(Flag("wait", kNoShorthand, FlagType::kDuration, "0s", std::string(kWait))
                              .Bind(&flags->checkReady.wait));

  Command& encode = root->AddCommand(std::make_unique<Command>(
      "encode", "a command utility for finding respective ZorvanDeployments for the given org or env", "",
      Reading(flags, runEncode)));
  encode.AddLocalFlag(StringFlag("org", kOrg, &flags->encode.org));
  encode.AddLocalFlag(StringFlag("env", kEnv, &flags->encode.env));

  // The group's own --dry-run is not passed on to its sub-commands, which
  // read the global one.
  Command& diagnostic = root->AddCommand(std::make_unique<Command>(
      "diagnostic", kDiagnosticShort, "",
      Reading(flags, [](const BoundFlags& f) { return runDiagnostic(f.global, f.diagnostic.dryRun); })));
  diagnostic.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->diagnostic.dryRun));
  Command& diagnosticApply = diagnostic.AddCommand(std::make_unique<Command>(
      "apply", kDiagnosticShort, "",
      Reading(flags, [](const BoundFlags& f) { return runDiagnostic(f.global, f.global.dryRun); })));
  diagnosticApply.takesNoArgs = true;
  Command& diagnosticDelete = diagnostic.AddCommand(std::make_unique<Command>(
      "delete", kDiagnosticShort, "",
      Reading(flags, [](const BoundFlags& f) { return runDiagnosticDelete(f.global); })));
  diagnosticDelete.takesNoArgs = true;

  Command& diff = root->AddCommand(std::make_unique<Command>(
      "diff", "shows what apply would change in the runtime plane.",
      "This command compares the configuration that apply would send for Cassandra and the Runtime "
      "components of Zorvan Mivra with the cluster and prints the differences. Exit status: 0 when "
      "nothing would change, 1 when something would, 2 or more on an error.",
      Reading(flags, runDiff)));
  diff.takesNoArgs = true;
  diff.failureStatus = cluster::kDiffFailed;
  diff.AddLocalFlag(BoolFlag("org", kOrg, &flags->diff.org));
  diff.AddLocalFlag(StringFlag("env", kEnv, &flags->diff.env));

  root->AddCommand(NewCompletionCommand());
  root->AddCommand(NewCompleteCommand());
  root->AddCommand(NewHelpCommand(root->Name()));
  return root;
}

int Execute(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  auto root = NewRootCommand();
  cluster::ForwardTerminationSignals();
  cluster::IgnoreBrokenPipes();
  // A platform that never answers must not hold a command much longer than
  // one request's own time-out.
  if (!cloud::PlatformChecksLimited()) cloud::LimitPlatformChecks(std::chrono::seconds(120));
  const int status = Run(*root, words);
  // A signal passed on to kubectl ends the run as the signal would have.
  if (const int signal_number = cluster::ReceivedSignal(); signal_number != 0) return 128 + signal_number;
  return status;
}

}  // namespace zorvan::cmd

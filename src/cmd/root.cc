#include "cluster/signals.h"
#include "cmd/commands.h"
#include "cmd/flag_texts.h"
#include "cmd/help.h"

namespace zorvan::cmd {

namespace flagtext {
std::string_view ForName(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
      {"print-yaml", kPrintYaml},
      {"file-override-config", kFileOverrideConfig},
      {"verbose", kVerbose},
      {"v", kV},
      {"settings", kSettings},
      {"dry-run", kDryRun},
      {"org", kOrg},
      {"env", kEnv},
      {"all-envs", kAllEnvs},
      {"datastore", kDatastore},
      {"telemetry", kTelemetry},
      {"redis", kRedis},
      {"restore", kRestore},
      {"all", kAll},
      {"format", kFormat},
  };
  for (const auto& [flag, text] : kTexts) {
    if (flag == name) return text;
  }
  return {};
}
}  // namespace flagtext

namespace {

using namespace flagtext;

constexpr char kNoShorthand = '\0';

Flag BoolFlag(std::string name, std::string_view usage) {
  return Flag(std::move(name), kNoShorthand, FlagType::kBool, "false", std::string(usage));
}

Flag StringFlag(std::string name, std::string_view usage, char shorthand = kNoShorthand,
                std::string defaultValue = "") {
  return Flag(std::move(name), shorthand, FlagType::kString, std::move(defaultValue), std::string(usage));
}

void AddGlobalFlags(Command& root) {
  root.AddPersistentFlag(BoolFlag("print-yaml", kPrintYaml));
  root.AddPersistentFlag(StringFlag("file-override-config", kFileOverrideConfig, 'f', "overrides.yaml"));
  root.AddPersistentFlag(BoolFlag("verbose", kVerbose));
  root.AddPersistentFlag(Flag("v", kNoShorthand, FlagType::kInt8, "0", std::string(kV)));
  root.AddPersistentFlag(StringFlag("settings", kSettings, 's'));
  root.AddPersistentFlag(StringFlag("dry-run", kDryRun));
  root.AddPersistentFlag(StringFlag("org", kOrg));
  root.AddPersistentFlag(StringFlag("env", kEnv));
  root.AddPersistentFlag(BoolFlag("all-envs", kAllEnvs));
  root.AddPersistentFlag(BoolFlag("datastore", kDatastore));
  root.AddPersistentFlag(BoolFlag("telemetry", kTelemetry));
  root.AddPersistentFlag(BoolFlag("redis", kRedis));
}

constexpr const char* kDiagnosticShort = "a command utility for finding k8s network setup for Zorvan Mivra";

}  // namespace

std::unique_ptr<Command> NewRootCommand() {
  auto root = std::make_unique<Command>(
      "zorvanctl", "zorvanctl provides commands to apply Zorvan Mivra software in Kubernetes.");
  AddGlobalFlags(*root);

  Command& init = root->AddCommand(std::make_unique<Command>(
      "init", "installs Zorvan Operators and CRDs in zorvan-system namespace",
      "This command will install Zorvan k8s operators and pre-req resources for installing Zorvan Mivra "
      "components",
      runInit));
  init.takesNoArgs = true;
  init.AddLocalFlag(StringFlag("dry-run", kDryRun));

  Command& apply = root->AddCommand(std::make_unique<Command>(
      "apply", "installs Zorvan Mivra components in runtime plane.",
      "This command applies configuration for Cassandra and the Runtime components of Zorvan Mivra.",
      runApplyVelm));
  apply.takesNoArgs = true;
  apply.AddLocalFlag(StringFlag("dry-run", kDryRun));
  apply.AddLocalFlag(BoolFlag("org", kOrg));
  apply.AddLocalFlag(StringFlag("env", kEnv));
  apply.AddLocalFlag(BoolFlag("restore", kRestore));

  Command& remove = root->AddCommand(std::make_unique<Command>(
      "delete", "Deletes Zorvan Mivra Components within a namespace",
      "This command deletes Cassandra and the Runtime components for Zorvan Mivra.", runDelete));
  remove.takesNoArgs = true;
  remove.AddLocalFlag(BoolFlag("all", kAll));
  remove.AddLocalFlag(BoolFlag("org", kOrg));
  remove.AddLocalFlag(StringFlag("env", kEnv));
  remove.AddLocalFlag(StringFlag("dry-run", kDryRun));

  root->AddCommand(std::make_unique<Command>("version", "Print the version number of zorvanctl",
                                             "All software has versions. This is zorvanctl's", RunVersion));

  Command& checkReady = root->AddCommand(std::make_unique<Command>(
      "check-ready", "Check the readiness status of Zorvan Mivra", "", runCheckReady));
  checkReady.takesNoArgs = true;
  checkReady.AddLocalFlag(Flag("format", kNoShorthand, FlagType::kString, "", std::string(kFormat),
                               /*hidden=*/true));

  Command& encode = root->AddCommand(std::make_unique<Command>(
      "encode", "a command utility for finding respective ZorvanDeployments for the given org or env", "",
      runEncode));
  encode.AddLocalFlag(StringFlag("org", kOrg));
  encode.AddLocalFlag(StringFlag("env", kEnv));

  Command& diagnostic =
      root->AddCommand(std::make_unique<Command>("diagnostic", kDiagnosticShort, "", runDiagnostic));
  diagnostic.AddLocalFlag(StringFlag("dry-run", kDryRun));
  Command& diagnosticApply =
      diagnostic.AddCommand(std::make_unique<Command>("apply", kDiagnosticShort, "", runDiagnostic));
  diagnosticApply.takesNoArgs = true;
  Command& diagnosticDelete =
      diagnostic.AddCommand(std::make_unique<Command>("delete", kDiagnosticShort, "", runDiagnosticDelete));
  diagnosticDelete.takesNoArgs = true;

  root->AddCommand(NewHelpCommand(root->Name()));
  return root;
}

int Execute(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  auto root = NewRootCommand();
  cluster::ForwardTerminationSignals();
  const int status = Run(*root, words);
  // A signal passed on to kubectl ends the run as the signal would have.
  if (const int signal_number = cluster::ReceivedSignal(); signal_number != 0) return 128 + signal_number;
  return status;
}

}  // namespace zorvan::cmd

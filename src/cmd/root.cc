/*
 * Builds the command tree and runs it once for the process. NewRootCommand allocates a single
 * BoundFlags, binds the flags declared here to its fields and wraps handlers so that they share
 * ownership of it; parsing fills the fields, and a handler later reads them instead of asking the
 * command. Reading applies --quiet, and LoadingOverrides adds the --strict check in front of
 * commands that load the overrides. Execute sets up signal handling and the platform time limit
 * before Run, then turns the outcome into an exit status.
 */
#include <chrono>

#include "cloud/http_transport.h"
#include "cluster/kubectl.h"
#include "cluster/signals.h"
#include "cmd/commands.h"
#include "cmd/completion_command.h"
#include "cmd/help.h"
#include "log/logger.h"

namespace zorvan::cmd {

namespace {

// The flags' help texts.
constexpr std::string_view kPrintYaml = "print the yaml configuration to std out";
// Names the same default that AddGlobalFlags gives the flag, so the two have to change together.
constexpr std::string_view kFileOverrideConfig =
    "file to load overrides yaml output (./overrides.yaml is default)";
constexpr std::string_view kVerbose =
    "print verbose logs to std err (Deprecated: please use --v=<int> similar to kubectl -v=<int>)";
constexpr std::string_view kV =
    "print verbose logs to std err. Note: it is the same as kubectl -v=<int> option";
constexpr std::string_view kSettings =
    "settings for components. Currently only `virtualhosts` for runtime is supported";
constexpr std::string_view kDryRun = "--dry-run=true/false (pre 1.18.x kubectl) or none/client/server";
// Serves flags of two kinds: the global --org and encode's take a string, while on apply, delete,
// diff and the template sub-commands that declare it, --org is a bool switch.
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
constexpr std::string_view kPrune =
    "remove the objects of the chosen components that zorvanctl applied before for this organization and no "
    "longer renders (kubectl apply --prune by their labels); without it they are only named";
constexpr std::string_view kDiffPrune = "also show what apply --prune would remove";
constexpr std::string_view kRotateCertificates =
    "make new self-signed certificates instead of keeping those of the cluster's secrets that stay valid for "
    "more than 30 days";
constexpr std::string_view kAll = "deletes all the Zorvan components including Zorvan operators.";
constexpr std::string_view kFormat = "currently, junit is the only supported format";
constexpr std::string_view kWait =
    "wait until every component is ready, checking again for at most this long (e.g. 90s, 10m, 1h30m); 0 "
    "checks once";
constexpr std::string_view kContext = "The name of the kubeconfig context to use";
constexpr std::string_view kKubeconfig = "Path to the kubeconfig file to use for CLI requests.";
constexpr std::string_view kRequestTimeout =
    "The length of time to wait for each kubectl query before giving up (e.g. 1s, 2m, 3h); 0 waits without "
    "limit";

constexpr std::string_view kStrict =
    "refuse keys of the overrides file that name no setting, before anything runs (they are warnings "
    "otherwise)";

constexpr std::string_view kOpenShift = "render for an OpenShift cluster (its security context constraints)";
constexpr std::string_view kOrlanInstalled =
    "render for a cluster with the service mesh installed (what init and apply would detect)";
constexpr std::string_view kOutputDir =
    "write one file per object into this directory (a folder per step, in the order of sending) instead of "
    "standard output";
constexpr std::string_view kForce =
    "write into a non-empty --output-dir, replacing the folders an earlier run wrote there";

constexpr std::string_view kTemplateLong =
    "This command renders what init, apply, delete and diagnostic apply would send to the cluster, without "
    "a cluster and without kubectl: on standard output, byte for byte as --dry-run=client --print-yaml "
    "prints it, or with --output-dir one file per object. The facts that a cluster would decide are given "
    "by --openshift and --orlan-installed; where the overrides name no cluster, --context names it. The "
    "platform validation runs as in the command rendered.";

constexpr std::string_view kValidateLong =
    "This command checks the overrides file and the defaults without a cluster: keys that name no setting, "
    "values of the wrong type, and what the templates' own checks refuse when every template set is "
    "rendered. Findings are printed as FILE:LINE:COLUMN: MESSAGE lines. Exit status: 0 when there are "
    "none, 1 when there are, 2 when the files cannot be checked.";
constexpr std::string_view kOutput = "json for a JSON array of the findings instead of lines";
constexpr std::string_view kReadyOutput =
    "json for one JSON document on std out of everything checked and the verdict";
constexpr std::string_view kVersionOutput = "json for one JSON object of the build stamps instead of lines";
constexpr std::string_view kQuiet = "print no progress messages to std err (errors and warnings still are)";

constexpr char kNoShorthand = '\0';

// The field is written when the flag is parsed, so it must outlive the flag; callers pass members
// of the shared BoundFlags. The default is given as text, as it is for the flags built without
// these helpers.
Flag BoolFlag(std::string name, std::string_view usage, bool* field) {
  return Flag(std::move(name), kNoShorthand, FlagType::kBool, "false", std::string(usage)).Bind(field);
}

// The shorthand comes before the default value, so a flag that has a default but no one-letter
// form must pass kNoShorthand explicitly, as request-timeout does.
Flag StringFlag(std::string name, std::string_view usage, std::string* field, char shorthand = kNoShorthand,
                std::string defaultValue = "") {
  return Flag(std::move(name), shorthand, FlagType::kString, std::move(defaultValue), std::string(usage))
      .Bind(field);
}

// Persistent flags reach the sub-commands too, unless a command declares its own flag of that
// name. With `apply --dry-run=client`, flags->apply.dryRun is filled and global.dryRun stays
// empty, so a handler reading the global field would miss the value. Two defaults differ from
// false, 0 and empty: overrides.yaml for the overrides file and 60s for the request time-out.
void AddGlobalFlags(Command& root, GlobalFlags& global) {
  root.AddPersistentFlag(BoolFlag("print-yaml", kPrintYaml, &global.printYaml));
  root.AddPersistentFlag(
      StringFlag("file-override-config", kFileOverrideConfig, &global.overridesPath, 'f', "overrides.yaml"));
  root.AddPersistentFlag(BoolFlag("verbose", kVerbose, &global.verbose));
  // Bound to an 8-bit field, so a value has to lie between -128 and 127. It is built directly
  // because the helpers cover only bool and string flags.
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
  root.AddPersistentFlag(
      StringFlag("request-timeout", kRequestTimeout, &global.requestTimeout, kNoShorthand, "60s"));
  root.AddPersistentFlag(BoolFlag("strict", kStrict, &global.strict));
  root.AddPersistentFlag(BoolFlag("quiet", kQuiet, &global.quiet));
}

// A handler that reads the bound fields, which it keeps alive.
template <typename Run>
Handler Reading(std::shared_ptr<const BoundFlags> flags, Run run) {
  // Takes over the shared_ptr and copies run, so the handler owns all it needs after
  // NewRootCommand has returned. The command and its words are dropped: a function wrapped this
  // way sees the bound fields and nothing of the argument list.
  return [flags = std::move(flags), run](Command&, const std::vector<std::string>&) {
    // Done when the command runs, because the field has no parsed value yet while the tree is
    // being built. The switch is only turned on here, never off.
    if (flags->global.quiet) log::QuietEnabled = true;
    return run(*flags);
  };
}

// The handler of a command that loads the overrides: with --strict, a key
// that names no setting ends the run before anything else happens.
template <typename Run>
Handler LoadingOverrides(std::shared_ptr<const BoundFlags> flags, Run run) {
  // Because the check sits inside Reading, --quiet is in force before refuseUnknownKeys runs. The
  // explicit return type lets the lambda return the failed check and the result of run as one
  // type.
  return Reading(std::move(flags), [run](const BoundFlags& f) -> Status {
    if (f.global.strict) {
      if (Status clean = refuseUnknownKeys(f.global); !clean) return clean;
    }
    return run(f);
  });
}

// The four template sub-commands bind their copies of these flags to one TemplateFlags. They do
// not disturb each other because a run executes a single command. Positional arguments are ruled
// out here for all four.
void AddTemplateFlags(Command& command, TemplateFlags& flags) {
  command.takesNoArgs = true;
  command.AddLocalFlag(BoolFlag("openshift", kOpenShift, &flags.openShift));
  command.AddLocalFlag(BoolFlag("orlan-installed", kOrlanInstalled, &flags.orlanInstalled));
  command.AddLocalFlag(StringFlag("output-dir", kOutputDir, &flags.outputDir));
  command.AddLocalFlag(BoolFlag("force", kForce, &flags.force));
}

// "template" and its sub-commands, which take the selection flags of the
// commands they render, bound to the same fields.
void AddTemplateCommand(Command& root, const std::shared_ptr<BoundFlags>& flags) {
  // The group gets no handler and serves to hold its sub-commands. AddCommand takes ownership and
  // returns a reference to the command inside the tree, which is why flags are added after the
  // insertion.
  Command& group = root.AddCommand(std::make_unique<Command>(
      "template", "renders what a command would send to the cluster, without a cluster.",
      std::string(kTemplateLong)));
  Command& init = group.AddCommand(std::make_unique<Command>(
      "init", "renders what init would send.",
      "Renders the streams of init, in the order it sends them: the pre-init set (kubectl apply), with "
      "--openshift the security context constraints (oc apply), and the final init set (kubectl apply "
      "--server-side).",
      LoadingOverrides(flags, runTemplateInit)));
  AddTemplateFlags(init, flags->templ);
  Command& apply = group.AddCommand(std::make_unique<Command>(
      "apply", "renders what apply would send.",
      "Renders the stream of apply (kubectl apply) for the components that its flags select.",
      LoadingOverrides(flags, runTemplateApply)));
  AddTemplateFlags(apply, flags->templ);
  // Bound to the fields of the real apply, so `template apply --org --env=test` sets the same
  // selection as `apply --org --env=test`. --prune and --rotate-certificates are not declared
  // here, so those fields keep their initial false.
  apply.AddLocalFlag(BoolFlag("org", kOrg, &flags->apply.org));
  apply.AddLocalFlag(StringFlag("env", kEnv, &flags->apply.env));
  apply.AddLocalFlag(BoolFlag("restore", kRestore, &flags->apply.restore));
  Command& remove = group.AddCommand(std::make_unique<Command>(
      "delete", "renders what delete would send.",
      "Renders the streams of delete, in the order it sends them: the components that its flags select "
      "(kubectl delete); with --all then the final init set, the operators' pre-init set and the init "
      "templates (kubectl delete each), and with --openshift the security context constraints (oc delete).",
      LoadingOverrides(flags, runTemplateDelete)));
  AddTemplateFlags(remove, flags->templ);
  // These go to the fields of the real delete in the same way. Its --dry-run is not repeated, so
  // one given here lands in the inherited global flag.
  remove.AddLocalFlag(BoolFlag("all", kAll, &flags->remove.all));
  remove.AddLocalFlag(BoolFlag("org", kOrg, &flags->remove.org));
  remove.AddLocalFlag(StringFlag("env", kEnv, &flags->remove.env));
  Command& diagnostic = group.AddCommand(std::make_unique<Command>(
      "diagnostic", "renders what diagnostic apply would send.",
      "Renders the stream of diagnostic apply (kubectl apply): the diagnostic collector.",
      LoadingOverrides(flags, runTemplateDiagnostic)));
  AddTemplateFlags(diagnostic, flags->templ);
}

constexpr const char* kDiagnosticShort = "a command utility for finding k8s network setup for Zorvan Mivra";

}  // namespace

std::unique_ptr<Command> NewRootCommand() {
  auto root = std::make_unique<Command>(
      "zorvanctl", "zorvanctl provides commands to apply Zorvan Mivra software in Kubernetes.");
  // One allocation serves the whole tree: raw pointers to its fields go into the flags, and copies
  // of the shared_ptr go into the handlers. Those copies keep the fields alive once this local
  // pointer is gone; without them the flags would be left pointing at freed memory.
  auto flags = std::make_shared<BoundFlags>();
  AddGlobalFlags(*root, flags->global);

  Command& init = root->AddCommand(std::make_unique<Command>(
      "init", "installs Zorvan Operators and CRDs in zorvan-system namespace",
      "This command will install Zorvan k8s operators and pre-req resources for installing Zorvan Mivra "
      "components",
      LoadingOverrides(flags, runInit)));
  init.takesNoArgs = true;
  init.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->init.dryRun));
  init.AddLocalFlag(BoolFlag("rotate-certificates", kRotateCertificates, &flags->init.rotateCertificates));

  Command& apply = root->AddCommand(std::make_unique<Command>(
      "apply", "installs Zorvan Mivra components in runtime plane.",
      "This command applies configuration for Cassandra and the Runtime components of Zorvan Mivra.",
      LoadingOverrides(flags, runApplyVelm)));
  apply.takesNoArgs = true;
  apply.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->apply.dryRun));
  apply.AddLocalFlag(BoolFlag("org", kOrg, &flags->apply.org));
  apply.AddLocalFlag(StringFlag("env", kEnv, &flags->apply.env));
  apply.AddLocalFlag(BoolFlag("restore", kRestore, &flags->apply.restore));
  apply.AddLocalFlag(BoolFlag("prune", kPrune, &flags->apply.prune));
  apply.AddLocalFlag(BoolFlag("rotate-certificates", kRotateCertificates, &flags->apply.rotateCertificates));

  Command& remove = root->AddCommand(
      std::make_unique<Command>("delete", "Deletes Zorvan Mivra Components within a namespace",
                                "This command deletes Cassandra and the Runtime components for Zorvan Mivra.",
                                LoadingOverrides(flags, runDelete)));
  remove.takesNoArgs = true;
  remove.AddLocalFlag(BoolFlag("all", kAll, &flags->remove.all));
  remove.AddLocalFlag(BoolFlag("org", kOrg, &flags->remove.org));
  remove.AddLocalFlag(StringFlag("env", kEnv, &flags->remove.env));
  remove.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->remove.dryRun));

  // Wrapped in Reading rather than LoadingOverrides, as are encode and validate, so --strict does
  // not put the unknown-key check in front of these three.
  Command& version = root->AddCommand(std::make_unique<Command>(
      "version", "Print the version number of zorvanctl", "All software has versions. This is zorvanctl's",
      Reading(flags, RunVersion)));
  version.AddLocalFlag(StringFlag("output", kVersionOutput, &flags->version.output, 'o'));

  Command& checkReady =
      root->AddCommand(std::make_unique<Command>("check-ready", "Check the readiness status of Zorvan Mivra",
                                                 "", LoadingOverrides(flags, runCheckReady)));
  checkReady.takesNoArgs = true;
  // Built without StringFlag, which has no parameter for hiding a flag from the help.
  checkReady.AddLocalFlag(
      Flag("format", kNoShorthand, FlagType::kString, "", std::string(kFormat), /*hidden=*/true)
          .Bind(&flags->checkReady.format));
  // A duration flag fills a field counted in nanoseconds, so 90s becomes 90,000,000,000. The
  // default of 0s asks for a single check.
  checkReady.AddLocalFlag(Flag("wait", kNoShorthand, FlagType::kDuration, "0s", std::string(kWait))
                              .Bind(&flags->checkReady.wait));
  checkReady.AddLocalFlag(StringFlag("output", kReadyOutput, &flags->checkReady.output, 'o'));

  Command& encode = root->AddCommand(std::make_unique<Command>(
      "encode", "a command utility for finding respective ZorvanDeployments for the given org or env", "",
      Reading(flags, runEncode)));
  encode.AddLocalFlag(StringFlag("org", kOrg, &flags->encode.org));
  encode.AddLocalFlag(StringFlag("env", kEnv, &flags->encode.env));

  // The group's own --dry-run is not passed on to its sub-commands, which
  // read the global one.
  Command& diagnostic = root->AddCommand(std::make_unique<Command>(
      "diagnostic", kDiagnosticShort, "", LoadingOverrides(flags, [](const BoundFlags& f) {
        // The wrapper calls run with the BoundFlags alone, so a lambda picks the two arguments of
        // runDiagnostic. `diagnostic --dry-run=client` passes client from diagnostic.dryRun, while
        // `diagnostic apply --dry-run=client` passes it from global.dryRun.
        return runDiagnostic(f.global, f.diagnostic.dryRun);
      })));
  diagnostic.AddLocalFlag(StringFlag("dry-run", kDryRun, &flags->diagnostic.dryRun));
  Command& diagnosticApply = diagnostic.AddCommand(std::make_unique<Command>(
      "apply", kDiagnosticShort, "",
      LoadingOverrides(flags, [](const BoundFlags& f) { return runDiagnostic(f.global, f.global.dryRun); })));
  diagnosticApply.takesNoArgs = true;
  // No separate dry-run argument is needed here, since the global flags passed in already hold the
  // value that applies to a sub-command.
  Command& diagnosticDelete = diagnostic.AddCommand(std::make_unique<Command>(
      "delete", kDiagnosticShort, "",
      LoadingOverrides(flags, [](const BoundFlags& f) { return runDiagnosticDelete(f.global); })));
  diagnosticDelete.takesNoArgs = true;

  Command& diff = root->AddCommand(std::make_unique<Command>(
      "diff", "shows what apply would change in the runtime plane.",
      "This command compares the configuration that apply would send for Cassandra and the Runtime "
      "components of Zorvan Mivra with the cluster and prints the differences. Exit status: 0 when "
      "nothing would change, 1 when something would, 2 or more on an error.",
      LoadingOverrides(flags, runDiff)));
  diff.takesNoArgs = true;
  // Status 1 already means that something would change, so an error has to end with a status of
  // its own; otherwise a script could not tell a failed comparison from a difference.
  diff.failureStatus = cluster::kDiffFailed;
  diff.AddLocalFlag(BoolFlag("org", kOrg, &flags->diff.org));
  diff.AddLocalFlag(StringFlag("env", kEnv, &flags->diff.env));
  diff.AddLocalFlag(BoolFlag("prune", kDiffPrune, &flags->diff.prune));
  diff.AddLocalFlag(BoolFlag("rotate-certificates", kRotateCertificates, &flags->diff.rotateCertificates));

  AddTemplateCommand(*root, flags);

  Command& validate =
      root->AddCommand(std::make_unique<Command>("validate", "checks the overrides file without a cluster.",
                                                 std::string(kValidateLong), Reading(flags, runValidate)));
  validate.takesNoArgs = true;
  // As with diff, 1 is taken, here by findings, so failing to check the files needs a different
  // status, which the help text gives as 2.
  validate.failureStatus = operations::kCannotValidate;
  validate.AddLocalFlag(StringFlag("output", kOutput, &flags->validate.output, 'o'));

  // RunSchema is attached as it stands, without Reading or LoadingOverrides, so neither wrapper's
  // --quiet or --strict step comes before it.
  Command& schema = root->AddCommand(std::make_unique<Command>(
      "schema", "prints a JSON Schema of the overrides file, for editors.",
      "This command prints a JSON Schema (draft-07) of the overrides file, written from the same "
      "description that reads the file: for editors with a YAML language server, named in the file by a "
      "line \"# yaml-language-server: $schema=PATH\". The bundle ships it as overrides.schema.json.",
      RunSchema));
  schema.takesNoArgs = true;

  root->AddCommand(NewCompletionCommand());
  root->AddCommand(NewCompleteCommand());
  // The root's name goes into the help command's own description, which then tells the user to
  // type zorvanctl help [path to command].
  root->AddCommand(NewHelpCommand(root->Name()));
  return root;
}

int Execute(int argc, char** argv) {
  std::vector<std::string> words;
  // Starts at 1 because argv[0] is by convention the program's own name: `zorvanctl apply --org`
  // yields the words apply and --org.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  auto root = NewRootCommand();
  // Comes before Run, so that a signal arriving while a command is at work, perhaps with kubectl
  // running, is already handled and can be read back at the end.
  cluster::ForwardTerminationSignals();
  cluster::IgnoreBrokenPipes();
  // A platform that never answers must not hold a command much longer than
  // one request's own time-out.
  if (!cloud::PlatformChecksLimited()) cloud::LimitPlatformChecks(std::chrono::seconds(120));
  // The 120-second limit above is set only where none is in force, so an earlier one stands. The
  // received signal can be read only after Run has returned, and it replaces the command's own
  // status: SIGINT (2) gives 128 + 2 = 130 and SIGTERM (15) gives 143.
  const int status = Run(*root, words);
  // A signal passed on to kubectl ends the run as the signal would have.
  if (const int signal_number = cluster::ReceivedSignal(); signal_number != 0) return 128 + signal_number;
  return status;
}

}  // namespace zorvan::cmd

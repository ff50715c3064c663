#include "cluster/kubectl.h"

#include <initializer_list>

#include "cluster/process.h"
#include "cluster/queries.h"
#include "log/output.h"
#include "text/quote.h"

namespace zorvan::cluster {
namespace {

constexpr std::string_view kNoMatchesForKind = "no matches for kind";

// The wording of one client's runner messages.
struct ClientWords {
  std::string_view program;      // "kubectl"
  std::string_view path_advice;  // "" or " (please make sure oc is in the PATH)"
};

constexpr ClientWords kKubectlWords{"kubectl", ""};
constexpr ClientWords kOcWords{"oc", " (please make sure oc is in the PATH)"};

Error DescribeFailure(const ClientWords& words, const RunFailure& failure) {
  std::string context;
  switch (failure.step) {
    case RunStep::kStdoutPipe:
      context = "unable to get " + std::string(words.program) + " command stdout";
      break;
    case RunStep::kStderrPipe:
      context = "unable to get " + std::string(words.program) + " command stderr";
      break;
    case RunStep::kStdinPipe:
      context = "unable to get " + std::string(words.program) + " command stdin";
      break;
    case RunStep::kStart: context = "unable to start " + std::string(words.program) + " command"; break;
    case RunStep::kWriteInput:
      context = "unable to write stdin to " + std::string(words.program) + " command";
      break;
    case RunStep::kCloseInput:
      context = "error closing stdin for " + std::string(words.program) + " command";
      break;
    case RunStep::kExit:
    case RunStep::kTimeout:
      return failure.cause.Wrap("error applying k8s config via " + std::string(words.program) + ": ");
  }
  context += words.path_advice;
  context += ": ";
  return failure.cause.Wrap(context);
}

// A reader that went away (--print-yaml | head) ends the run here, before
// the stream reaches the cluster.
Status PrintYaml(ManifestPieces manifest) {
  Status printed = log::PrintStdout(manifest);
  if (printed) printed = log::PrintStdout("\n");
  if (!printed) return printed.error().Wrap("unable to print yaml config: ");
  return Ok();
}

ManifestPieces OnePiece(const std::string_view& manifest) {
  return ManifestPieces(&manifest, 1);
}

bool Contains(std::string_view line, std::string_view part) {
  return line.find(part) != std::string_view::npos;
}

// kubectl's hint that follows a "no matches for kind" error.
constexpr std::string_view kInstallCrdsFirst = "ensure CRDs are installed first";

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// The streaming run shared by kubectl and oc: echoes the child's lines, lets
// the tolerance filters mark the run as tolerated, and decides the outcome. A
// failing child is accepted only when something was tolerated and nothing
// else on its error stream reported a problem.
Status RunStreaming(const ClientWords& words, const std::vector<std::string>& argv, ManifestPieces manifest,
                    std::string_view dryRun, bool tolerate_not_found_errors) {
  bool tolerated = false;
  bool other_errors = false;
  const bool client_dry_run = IsClientDryRun(dryRun);
  LineFilter stdout_filter;
  if (client_dry_run) {
    stdout_filter = [&tolerated](std::string_view line) {
      if (!Contains(line, kNoMatchesForKind)) return true;
      tolerated = true;
      return false;
    };
  }
  // Without a rule that can tolerate anything every line is echoed as it is.
  LineFilter stderr_filter;
  if (client_dry_run || tolerate_not_found_errors) {
    stderr_filter = [&, client_dry_run, tolerate_not_found_errors](std::string_view line) {
      if ((client_dry_run && Contains(line, kNoMatchesForKind)) ||
          (tolerate_not_found_errors && Contains(line, "NotFound"))) {
        tolerated = true;
        return false;
      }
      if (!IsBlank(line) && !Contains(line, kInstallCrdsFirst)) other_errors = true;
      return true;
    };
  }

  EchoedRun run = RunEchoingLines(argv, manifest, stdout_filter, stderr_filter);
  if (run.outcome && run.outcome->step != RunStep::kExit) return DescribeFailure(words, *run.outcome);
  const std::string program(words.program);
  if (run.stdout_read_error) {
    log::WriteStderr("error reading " + program + " stdout: " + run.stdout_read_error->message() + "\n");
  }
  if (run.stderr_read_error) {
    log::WriteStderr("error reading " + program + " stderr: " + run.stderr_read_error->message() + "\n");
  }
  // Only a normal exit with status 1 can be an error that was tolerated: a
  // child killed by a signal may have left its work half done.
  if (run.outcome && !(tolerated && !other_errors && run.exit_code == 1)) {
    return DescribeFailure(words, *run.outcome);
  }
  return Ok();
}

// What --dry-run= gets: the clients' own word for the mode, so that none of
// them warns about a boolean spelling (or takes "none" as a dry run); a value
// that they refuse goes as it is, for them to refuse.
std::string_view DryRunArgument(std::string_view dryRun) {
  const Result<std::string_view> mode = DryRunMode(dryRun);
  return mode ? *mode : dryRun;
}

// The internal runner behind the kubectl wrappers.
Status kubectlExec(const Connection& connection, std::initializer_list<std::string_view> args,
                   ManifestPieces manifest, std::string_view dryRun, bool printYaml, bool validate,
                   const std::vector<std::string>& more = {}) {
  if (printYaml) {
    if (Status printed = PrintYaml(manifest); !printed.ok()) return printed;
  }
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), more.begin(), more.end());
  argv.emplace_back("--timeout=3m");
  if (!validate) argv.emplace_back("--validate=false");
  if (const std::string_view mode = DryRunArgument(dryRun); !mode.empty()) {
    argv.push_back("--dry-run=" + std::string(mode));
  }
  argv.emplace_back("-f");
  argv.emplace_back("-");
  return RunStreaming(kKubectlWords, argv, manifest, dryRun, false);
}

std::string VerbosityArgument(int verbosity) {
  return "-v=" + std::to_string(verbosity);
}

}  // namespace

bool IsClientDryRun(std::string_view dryRun) {
  const Result<std::string_view> mode = DryRunMode(dryRun);
  return mode && *mode == "client";
}

Result<std::string_view> DryRunMode(std::string_view dryRun) {
  // kubectl reads any other value as a boolean, spelled as Go spells one.
  static constexpr std::string_view kTrue[] = {"client", "1", "t", "T", "true", "True", "TRUE"};
  static constexpr std::string_view kFalse[] = {"", "none", "0", "f", "F", "false", "False", "FALSE"};
  if (dryRun == "server") return std::string_view("server");
  for (std::string_view value : kTrue) {
    if (dryRun == value) return std::string_view("client");
  }
  for (std::string_view value : kFalse) {
    if (dryRun == value) return std::string_view();
  }
  return Error("invalid dry-run value " + text::Quote(dryRun) +
               ": must be \"none\", \"server\", \"client\", \"true\" or \"false\"");
}

Status KubectlApply(const Connection& connection, std::string_view manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity) {
  return KubectlApply(connection, OnePiece(manifest), dryRun, printYaml, validate, verbosity);
}

Status KubectlApply(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity) {
  return kubectlExec(connection, {"apply", VerbosityArgument(verbosity)}, manifest, dryRun, printYaml,
                     validate);
}

Status KubectlApply(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity, const PruneArguments& prune) {
  return kubectlExec(connection, {"apply", VerbosityArgument(verbosity)}, manifest, dryRun, printYaml,
                     validate, PruneFlags(prune));
}

Status KubectlApplyForceServerSide(const Connection& connection, std::string_view manifest,
                                   std::string_view dryRun, bool printYaml, bool validate, int verbosity) {
  // kubectl refuses --server-side in a client-side dry run; a server-side
  // one previews the server-side apply itself.
  if (IsClientDryRun(dryRun)) {
    return KubectlApply(connection, manifest, dryRun, printYaml, validate, verbosity);
  }
  return kubectlExec(connection,
                     {"apply", "--server-side", "--force-conflicts", VerbosityArgument(verbosity)},
                     OnePiece(manifest), dryRun, printYaml, validate);
}

Status KubectlDelete(const Connection& connection, std::string_view manifest, std::string_view dryRun,
                     bool printYaml, int verbosity) {
  return KubectlDelete(connection, OnePiece(manifest), dryRun, printYaml, verbosity);
}

Status KubectlDelete(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                     bool printYaml, int verbosity) {
  return kubectlExec(connection, {"delete", "--ignore-not-found", VerbosityArgument(verbosity)}, manifest,
                     dryRun, printYaml, true);
}

Status OCExec(const Connection& connection, const std::vector<std::string>& args, std::string_view manifest,
              std::string_view dryRun, bool printYaml) {
  if (printYaml) {
    if (Status printed = PrintYaml(OnePiece(manifest)); !printed.ok()) return printed;
  }
  std::vector<std::string> argv = ClientCommand(connection, "oc");
  argv.insert(argv.end(), args.begin(), args.end());
  // oc's delete has no --validate, and only a delete may find its objects
  // already gone.
  const bool deletes = !args.empty() && args.front() == "delete";
  if (const std::string_view mode = DryRunArgument(dryRun); !mode.empty()) {
    argv.push_back("--dry-run=" + std::string(mode));
    if (!deletes) argv.emplace_back("--validate=false");
  }
  if (!manifest.empty()) {
    argv.emplace_back("-f");
    argv.emplace_back("-");
  }
  return RunStreaming(kOcWords, argv, OnePiece(manifest), dryRun, deletes);
}

KubectlOutput KubectlExecWithReturn(const Connection& connection, std::string_view verb,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> argv = QueryCommand(connection);
  argv.emplace_back(verb);
  argv.insert(argv.end(), args.begin(), args.end());
  CapturedRun run = RunCapturing(argv, QueryLimit(connection));
  KubectlOutput result{std::move(run.out), Ok(), ""};
  if (run.outcome) {
    result.status = Error(run.outcome->cause.message() + ": " + run.err);
    result.reason = QueryReason(*run.outcome, run.err).message();
  }
  return result;
}

namespace {

Result<bool> RunDiff(const Connection& connection, ManifestPieces manifest, bool printYaml, int verbosity,
                     const std::vector<std::string>& more) {
  if (printYaml) {
    if (Status printed = PrintYaml(manifest); !printed.ok()) return printed.error();
  }
  // apply sends the stream as a client-side apply, which is what diff
  // compares against by default; apply's --timeout, --validate and
  // --dry-run are not flags of diff.
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  argv.insert(argv.end(), {"diff", VerbosityArgument(verbosity)});
  argv.insert(argv.end(), more.begin(), more.end());
  argv.insert(argv.end(), {"-f", "-"});
  EchoedRun run = RunPassingOutput(argv, manifest, nullptr);
  if (run.outcome && run.outcome->step != RunStep::kExit) return DescribeFailure(kKubectlWords, *run.outcome);
  if (run.stdout_read_error) {
    return run.stdout_read_error->Wrap("error passing on kubectl diff output: ").WithExitStatus(kDiffFailed);
  }
  if (run.stderr_read_error) {
    log::WriteStderr("error reading kubectl stderr: " + run.stderr_read_error->message() + "\n");
  }
  if (!run.outcome) return false;
  if (run.exit_code == 1) return true;
  return run.outcome->cause.Wrap("error comparing k8s config via kubectl: ")
      .WithExitStatus(run.exit_code > 1 ? run.exit_code : kDiffFailed);
}

}  // namespace

Result<bool> KubectlDiff(const Connection& connection, ManifestPieces manifest, bool printYaml,
                         int verbosity) {
  return RunDiff(connection, manifest, printYaml, verbosity, {});
}

Result<bool> KubectlDiff(const Connection& connection, ManifestPieces manifest, bool printYaml, int verbosity,
                         const PruneArguments& prune) {
  return RunDiff(connection, manifest, printYaml, verbosity, PruneFlags(prune));
}

Status KubectlWait(const Connection& connection,
                   const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view dryRun) {
  std::vector<std::string> argv = ClientCommand(connection, "kubectl");
  argv.emplace_back("wait");
  for (const auto& [name, value] : pairs) {
    std::string word = name;
    if (!value.empty()) word.append("=").append(value);
    argv.push_back(std::move(word));
  }
  if (IsClientDryRun(dryRun)) return Ok();
  RunOutcome outcome = RunPassingThrough(argv);
  if (!outcome) return Ok();
  if (outcome->step == RunStep::kExit) return outcome->cause.Wrap("error applying k8s config via kubectl: ");
  return outcome->cause.Wrap("unable to start kubectl command: ");
}

}  // namespace zorvan::cluster

/*
 * Puts completion on the command line as two commands: a visible one that prints a shell's script,
 * and a hidden one that the script calls back with the words typed. The hidden one hands these
 * words to Complete together with EnvironmentNames and KubeContextNames, the two sources that look
 * outside the command line. What it prints has to stay in the form the three scripts parse:
 * candidates first, the directive on the last line.
 */
#include "cmd/completion_command.h"

#include <string>
#include <string_view>
#include <vector>

#include "cmd/completion.h"
#include "cmd/completion_scripts.h"
#include "cmd/completion_values.h"
#include "log/output.h"

namespace zorvan::cmd {
namespace {

constexpr std::string_view kCompletionLong =
    R"(Print the script that lets the shell complete zorvanctl's commands, flags and
flag values: the environment names of the overrides file for --env, the
contexts of the kube configuration for --context, file paths for -f and
--kubeconfig, and the known values of --settings, --dry-run and --format.

Bash (4.1 or later):
  # in the current shell
  source <(zorvanctl completion bash)
  # in every new shell (with the bash-completion package installed)
  zorvanctl completion bash > ~/.local/share/bash-completion/completions/zorvanctl

Zsh (with "autoload -U compinit; compinit" in ~/.zshrc):
  # in the current shell
  source <(zorvanctl completion zsh)
  # in every new shell: a file "_zorvanctl" in a folder of $fpath
  zorvanctl completion zsh > "${fpath[1]}/_zorvanctl"

Fish:
  # in the current shell
  zorvanctl completion fish | source
  # in every new shell
  zorvanctl completion fish > ~/.config/fish/completions/zorvanctl.fish)";

Status RunCompletion(Command&, const std::vector<std::string>& args) {
  if (args.empty()) return Error("requires the name of a shell: bash, zsh or fish");
  if (args.size() > 1) {
    return Error("accepts the name of one shell, received " + std::to_string(args.size()) + " arguments");
  }
  // An unknown name is turned down here, by CompletionScript, so validArgs only has to serve
  // completion of the shell names themselves.
  Result<std::string_view> script = CompletionScript(args.front());
  if (!script.ok()) return script.error();
  return log::PrintStdout(*script);
}

Status RunComplete(Command& command, const std::vector<std::string>& words) {
  // The command passed in is "__complete" itself, so the walk over the typed words has to start
  // from the root of the tree.
  const Completion completion =
      Complete(command.Root(), words, CompletionSources{EnvironmentNames, KubeContextNames});
  return log::PrintStdout(CompletionReply(completion));
}

}  // namespace

std::unique_ptr<Command> NewCompletionCommand() {
  auto completion = std::make_unique<Command>("completion bash|zsh|fish",
                                              "Print the completion script for bash, zsh or fish",
                                              std::string(kCompletionLong), RunCompletion);
  completion->validArgs = {"bash", "zsh", "fish"};
  return completion;
}

std::unique_ptr<Command> NewCompleteCommand() {
  auto complete = std::make_unique<Command>("__complete", "", "", RunComplete);
  complete->hidden = true;
  // The words are another command line, with flags such as --env among them, and must reach
  // RunComplete as typed instead of being parsed as flags of "__complete".
  complete->takesRawWords = true;
  return complete;
}

}  // namespace zorvan::cmd

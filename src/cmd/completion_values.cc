/*
 * Finds the values of a flag by looking up its long name in a table of functions. Some entries
 * return a fixed list and some ask the shell for file paths, while --env and --context call the
 * sources passed in with the path given earlier on the line. EnvironmentNames and KubeContextNames
 * are working sources of that kind; both answer a failure with an empty list, because there is no
 * place to show an error while a line is being typed.
 */
#include "cmd/completion_values.h"

#include <cstdlib>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "cluster/connection.h"
#include "cluster/process.h"
#include "config/decode.h"
#include "config/file_system.h"
#include "render/template_sets.h"

namespace zorvan::cmd {
namespace {

constexpr std::string_view kDefaultOverridesPath = "overrides.yaml";

// A flag that was not given and one given an empty value both come back as "", which the callers
// take as "use the default".
std::string Given(const GivenValues& given, std::string_view name) {
  const auto found = given.find(name);
  return found == given.end() ? "" : found->second;
}

// The shell leaves a "~/" in the word being completed unexpanded.
std::string ExpandHome(std::string path) {
  // Only a leading "~/" counts: with HOME=/home/op, "~/kc" becomes "/home/op/kc", while "~op/kc"
  // stays as it is.
  if (path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return path;
  return std::string(home) + path.substr(1);
}

Completion Offer(std::vector<std::string> values) {
  return {std::move(values), Directive::kNoFiles};
}

Completion Environments(const GivenValues& given, const CompletionSources& sources) {
  // Calling an empty std::function would throw, so a source that was not set just offers nothing.
  if (!sources.environments) return {};
  std::string path = Given(given, "file-override-config");
  if (path.empty()) path = kDefaultOverridesPath;
  return Offer(sources.environments(ExpandHome(std::move(path))));
}

Completion Contexts(const GivenValues& given, const CompletionSources& sources) {
  if (!sources.contexts) return {};
  return Offer(sources.contexts(ExpandHome(Given(given, "kubeconfig"))));
}

Completion Paths(const GivenValues&, const CompletionSources&) {
  return {{}, Directive::kFiles};
}

struct ValueCompleter {
  std::string_view flag;
  Completion (*complete)(const GivenValues&, const CompletionSources&);
};

// Names are compared whole, so "output" and "output-dir" do not get in each other's way. The
// lambdas capture nothing, which lets them convert to the plain function pointers of the table.
constexpr ValueCompleter kCompleters[] = {
    {"env", Environments},
    {"settings",
     [](const GivenValues&, const CompletionSources&) { return Offer(render::SettingsGroups()); }},
    {"dry-run",
     [](const GivenValues&, const CompletionSources&) {
       return Offer({"none", "client", "server", "true", "false"});
     }},
    {"format",
     [](const GivenValues&, const CompletionSources&) {
       return Offer({"junit", "plain"});
     }},
    {"file-override-config", Paths},
    {"kubeconfig", Paths},
    {"output-dir", Paths},
    {"output",
     [](const GivenValues&, const CompletionSources&) {
       return Offer({"json", "text"});
     }},
    {"context", Contexts},
};

}  // namespace

std::vector<std::string> EnvironmentNames(const std::string& overridesPath) {
  // A device or a pipe could keep the shell waiting for ever, and a large
  // file for long enough; Tab must answer within a second.
  constexpr size_t kMaxCompletionFileSize = size_t{8} << 20;
  Result<std::string> text = config::ReadInputFile(overridesPath, kMaxCompletionFileSize);
  if (!text.ok()) return {};
  Result<config::Config> overrides = config::DecodeConfig(*text);
  if (!overrides.ok()) return {};
  std::vector<std::string> names;
  // The views point into the decoded overrides, which outlive the set. Views into names would not
  // do, as its strings move when the vector grows.
  std::unordered_set<std::string_view> seen;
  for (const config::Environment& environment : overrides->Environments) {
    if (!environment.Name.empty() && seen.insert(environment.Name).second) names.push_back(environment.Name);
  }
  return names;
}

// kubectl's own error text would land on the terminal in the middle of the
// line being typed, so a failure just gives no names.
std::vector<std::string> KubeContextNames(const std::string& kubeconfig) {
  std::vector<std::string> argv = cluster::ClientCommand(cluster::Connection("", kubeconfig), "kubectl");
  argv.insert(argv.end(), {"config", "get-contexts", "-o", "name"});
  const cluster::CapturedRun run = cluster::RunCapturing(argv);
  // Checked before the output is read, so names printed ahead of a failure are not offered.
  if (run.outcome) return {};
  std::vector<std::string> names;
  std::string_view rest = run.out;
  while (!rest.empty()) {
    // A last line without a newline still counts: end is then npos, the name takes all that is
    // left and rest becomes empty, which ends the loop.
    const size_t end = rest.find('\n');
    std::string_view name = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    if (!name.empty()) names.emplace_back(name);
  }
  return names;
}

Completion FlagValues(std::string_view flagName, const GivenValues& given, const CompletionSources& sources) {
  for (const ValueCompleter& completer : kCompleters) {
    if (completer.flag == flagName) return completer.complete(given, sources);
  }
  return {};
}

}  // namespace zorvan::cmd

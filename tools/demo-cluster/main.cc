// demo-kubectl: a stand-in for the cluster clients kubectl and oc, for demos
// and tests. It talks to no cluster: it keeps a simulated one in the
// directory named by ZORVAN_DEMO_CLUSTER (one JSON file per object). Linked or
// copied under the name kubectl or oc it plays that client; under its own
// name it also starts fresh demo clusters ("demo-kubectl demo-init").
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cluster.h"
#include "command_line.h"
#include "commands.h"
#include "journal.h"
#include "log/output.h"
#include "seed.h"

namespace {

using namespace zorvan::demo;

constexpr std::string_view kUsage =
    "demo-kubectl: a stand-in for kubectl and oc that keeps a simulated cluster\n"
    "in the directory named by ZORVAN_DEMO_CLUSTER. It is not a cluster client.\n"
    "\n"
    "Under its own name:\n"
    "  demo-kubectl demo-init [--with-istio] [--openshift]   start a fresh demo cluster\n"
    "                                                        with cert-manager installed\n"
    "Under any name (link it as kubectl and oc):\n"
    "  apply -f - [--server-side] [--dry-run=client|server]\n"
    "  delete -f - [--ignore-not-found] | delete KIND NAME [-n NS] [--ignore-not-found]\n"
    "  get KIND [NAME] [-n NS] [-o json|name|jsonpath=...] [--ignore-not-found]\n"
    "  wait KIND/NAME [-n NS] [--for=...]\n"
    "  annotate KIND/NAME... KEY=VALUE... [-n NS] [--overwrite]\n"
    "  diff -f - [--server-side [--force-conflicts]]\n"
    "  config current-context\n"
    "Each accepts --context=zorvan-demo (the one context) and --kubeconfig=FILE.\n";

constexpr std::string_view kContextName = "zorvan-demo";

std::string ReadInput(const std::string& file) {
  std::ostringstream text;
  if (file == "-") {
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) text.write(buffer, got);
  } else {
    std::ifstream in(file, std::ios::binary);
    text << in.rdbuf();
  }
  return text.str();
}

// Reads the manifest stream of an apply or delete, and keeps it in the
// journal when one is asked for.
zorvan::Result<std::string> ReceiveStream(const std::string& role, const std::vector<std::string>& args,
                                          const std::string& file) {
  std::string stream = ReadInput(file);
  const char* journal = std::getenv(kJournalVariable);
  if (journal != nullptr && *journal != '\0') {
    std::string command_line = role;
    for (const std::string& arg : args) command_line += " " + arg;
    if (zorvan::Status recorded = RecordStream(journal, command_line, stream); !recorded) {
      return recorded.error();
    }
  }
  return stream;
}

// The demo cluster is the one context, "zorvan-demo", of whatever
// configuration file is named; the real client's answers to a file that is
// missing or a context it does not hold, which differ by verb.
std::optional<int> RefuseOtherClusters(const Invocation& invocation) {
  const std::string& verb = invocation.words.front();
  const bool asks_current_context = verb == "config";
  std::error_code missing;
  if (!invocation.kubeconfig.empty() && !std::filesystem::exists(invocation.kubeconfig, missing)) {
    if (asks_current_context) return Fail("current-context is not set");
    return Fail("stat " + invocation.kubeconfig + ": no such file or directory");
  }
  if (invocation.context.empty() || invocation.context == kContextName || asks_current_context) {
    return std::nullopt;
  }
  if (verb == "get" || verb == "delete") {
    zorvan::log::WriteStderr(
        "Error in configuration: context was not found for specified context: " + invocation.context + "\n");
    return 1;
  }
  return Fail("context \"" + invocation.context + "\" does not exist");
}

int RunClient(const std::string& role, const std::vector<std::string>& args) {
  zorvan::Result<Invocation> invocation = ParseInvocation(args, role);
  if (!invocation) {
    zorvan::log::WriteStderr(invocation.error().message() + "\n");
    return invocation.error().exitStatus() != 0 ? invocation.error().exitStatus() : 1;
  }
  if (invocation->words.empty()) {
    zorvan::log::WriteStdout(kUsage);
    return 0;
  }
  const std::string& verb = invocation->words.front();
  if (std::optional<int> refused = RefuseOtherClusters(*invocation); refused) return *refused;
  if (verb == "config") {
    if (invocation->words.size() == 2 && invocation->words[1] == "current-context") {
      zorvan::log::WriteStdout(std::string(kContextName) + "\n");
      return 0;
    }
    return Fail("the demo cluster only answers \"config current-context\"");
  }
  if (verb == "version") {
    zorvan::log::WriteStdout("Client Version: v1.29.0-zorvan-demo\nServer Version: v1.29.0-zorvan-demo\n");
    return 0;
  }
  if (verb != "apply" && verb != "delete" && verb != "get" && verb != "wait" && verb != "diff" &&
      verb != "annotate") {
    return Fail("unknown command \"" + verb + "\" for \"" + role + "\"");
  }

  const char* root = std::getenv("ZORVAN_DEMO_CLUSTER");
  if (root == nullptr || *root == '\0') {
    return Fail(
        "ZORVAN_DEMO_CLUSTER is not set: this stand-in keeps its simulated cluster in that directory");
  }
  zorvan::Result<Cluster> cluster = Cluster::Open(root);
  if (!cluster) return Fail(cluster.error().message());

  if (verb == "apply") {
    if (invocation->file.empty()) return Fail("must specify one of -f and -k");
    zorvan::Result<std::string> stream = ReceiveStream(role, args, invocation->file);
    if (!stream) return Fail(stream.error().message());
    return RunApply(*cluster, *invocation, *stream);
  }
  if (verb == "delete") {
    if (invocation->file.empty()) return RunDeleteNamed(*cluster, *invocation);
    zorvan::Result<std::string> stream = ReceiveStream(role, args, invocation->file);
    if (!stream) return Fail(stream.error().message());
    return RunDeleteStream(*cluster, *invocation, *stream);
  }
  if (verb == "diff") {
    if (invocation->file.empty()) return Fail("must specify one of -f and -k", kDiffFailed);
    zorvan::Result<std::string> stream = ReceiveStream(role, args, invocation->file);
    if (!stream) return Fail(stream.error().message(), kDiffFailed);
    return RunDiff(*cluster, *invocation, *stream);
  }
  if (verb == "get") return RunGet(*cluster, *invocation);
  if (verb == "annotate") return RunAnnotate(*cluster, *invocation);
  return RunWait(*cluster, *invocation);
}

int Main(int argc, char** argv) {
  const std::string role = std::filesystem::path(argc > 0 ? argv[0] : "demo-kubectl").filename().string();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool own_name = role != "kubectl" && role != "oc";
  if (own_name && !args.empty() && args.front() == "demo-init") {
    const char* root = std::getenv("ZORVAN_DEMO_CLUSTER");
    if (root == nullptr || *root == '\0') {
      return Fail("ZORVAN_DEMO_CLUSTER is not set: name the directory of the demo cluster to start");
    }
    return RunDemoInit(root, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (own_name && !args.empty() && (args.front() == "help" || args.front() == "--help")) {
    zorvan::log::WriteStdout(kUsage);
    return 0;
  }
  return RunClient(own_name ? "kubectl" : role, args);
}

}  // namespace

int main(int argc, char** argv) {
  // The JSON and file-system libraries report some failures by exceptions;
  // none of them may end the stand-in without the client's error form.
  try {
    return Main(argc, argv);
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }
}

#include "command_line.h"

#include <algorithm>
#include <string_view>

namespace zorvan::demo {
namespace {

// Flags whose value may follow as the next argument.
bool TakesValue(std::string_view name) {
  static const std::vector<std::string_view> names = {
      "-n",        "--namespace",     "-o",        "--output",     "-f", "--filename", "--for",
      "--timeout", "--field-manager", "--context", "--kubeconfig", "-l", "--selector"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool Ignored(std::string_view name) {
  static const std::vector<std::string_view> names = {"-v",
                                                      "--v",
                                                      "--timeout",
                                                      "--validate",
                                                      "--force-conflicts",
                                                      "--for",
                                                      "--wait",
                                                      "--context",
                                                      "--kubeconfig",
                                                      "--field-manager",
                                                      "--request-timeout",
                                                      "--overwrite",
                                                      "--cascade",
                                                      "--force",
                                                      "--grace-period",
                                                      "--client",
                                                      "-l",
                                                      "--selector"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

Result<bool> FlagBool(std::string_view name, const std::optional<std::string>& value) {
  if (!value || *value == "true") return true;
  if (*value == "false") return false;
  return Error("invalid argument \"" + *value + "\" for \"" + std::string(name) + "\" flag");
}

}  // namespace

Result<Invocation> ParseInvocation(const std::vector<std::string>& args) {
  Invocation invocation;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      invocation.words.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    if (const size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg[1] != '-' && arg.size() > 2 && TakesValue(arg.substr(0, 2))) {
      name = arg.substr(0, 2);  // -nNAMESPACE
      value = arg.substr(2);
    } else if (TakesValue(arg)) {
      if (i + 1 >= args.size()) return Error("flag needs an argument: " + arg);
      value = args[++i];
    }

    if (name == "-n" || name == "--namespace") {
      invocation.namespace_name = value.value_or("");
    } else if (name == "-A" || name == "--all-namespaces") {
      invocation.all_namespaces = true;
    } else if (name == "-o" || name == "--output") {
      invocation.output = value.value_or("");
    } else if (name == "-f" || name == "--filename") {
      invocation.file = value.value_or("");
    } else if (name == "--dry-run") {
      const std::string mode = value.value_or("client");
      if (mode == "client" || mode == "true") {
        invocation.dry_run = "client";
      } else if (mode == "server") {
        invocation.dry_run = "server";
      } else if (mode == "none" || mode == "false") {
        invocation.dry_run.clear();
      } else {
        return Error("Invalid dry-run value (" + mode + "). Must be \"none\", \"server\", or \"client\".");
      }
    } else if (name == "--server-side") {
      Result<bool> on = FlagBool(name, value);
      if (!on) return on.error();
      invocation.server_side = *on;
    } else if (name == "--ignore-not-found") {
      Result<bool> on = FlagBool(name, value);
      if (!on) return on.error();
      invocation.ignore_not_found = *on;
    } else if (!Ignored(name)) {
      return Error("unknown flag: " + name);
    }
  }
  return invocation;
}

}  // namespace zorvan::demo

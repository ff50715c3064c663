/*
 * Turns a kubectl-style argument list into an Invocation, or into the error text and exit status
 * that the real client would give. One pass splits the arguments into words and flags with their
 * values, fills the fields and remembers the first usage problem. The verb is known for certain
 * only after that pass, so the flags are checked against it afterwards. Rules that join several
 * flags, such as --force-conflicts needing --server-side, come last, when the order on the command
 * line no longer matters.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

#include "gotext/parse_duration.h"

namespace zorvan::demo {
namespace {

// Flags whose value may follow as the next argument.
bool TakesValue(std::string_view name) {
  // Only the spellings listed here take the next argument as their value; a flag that is absent,
  // such as --server-side, gets a value only through "=". The two-letter entries also serve joined
  // forms like -nNAMESPACE. A name added here still needs a branch in ParseInvocation or a place
  // in Ignored, or it is refused as unknown.
  static const std::vector<std::string_view> names = {
      "-n",           "--namespace", "-o",         "--output",          "-f",
      "--filename",   "--for",       "--timeout",  "--field-manager",   "--context",
      "--kubeconfig", "-l",          "--selector", "--request-timeout", "--prune-allowlist"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

// kubectl's request time-out: whole seconds, or a duration with units;
// empty leaves the default.
bool ValidRequestTimeout(std::string_view text) {
  if (text.empty()) return true;
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // The emptiness test is needed because all_of is true for no characters at all; a lone "+"
  // therefore goes on to ParseDuration. "5" and "+5" pass here as seconds, while "-5" is not all
  // digits and fails below for want of a unit.
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return gotext::ParseDuration(text).ok();
}

// These flags are dropped after parsing, but they still enter the list of given flags, so
// DeclaredFor can refuse them: delete --validate=false fails although --validate stands here.
bool Ignored(std::string_view name) {
  static const std::vector<std::string_view> names = {
      "-v",          "--v",       "--validate", "--wait",         "--field-manager",
      "--overwrite", "--cascade", "--force",    "--grace-period", "--client"};
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Flags that only some verbs declare; the real client refuses them on the
// others as unknown flags.
bool DeclaredFor(std::string_view verb, std::string_view name) {
  struct Owned {
    std::string_view flag;
    std::vector<std::string_view> verbs;
  };
  // The first entry with the flag's name decides, so a flag needs a single entry that holds its
  // verbs together. A flag without an entry is accepted for every verb but diff, which has the
  // further list below.
  static const std::vector<Owned> owned = {
      {"--validate", {"apply"}},
      {"--server-side", {"apply", "diff"}},
      {"--force-conflicts", {"apply", "diff"}},
      {"--field-manager", {"apply", "diff"}},
      {"--overwrite", {"apply", "annotate"}},
      {"--for", {"wait"}},
      {"--ignore-not-found", {"delete", "get"}},
      {"--cascade", {"delete"}},
      {"--grace-period", {"apply", "delete"}},
      {"--dry-run", {"apply", "delete"}},
      {"--timeout", {"apply", "delete", "wait"}},
      {"--prune", {"apply", "diff"}},
      {"--prune-allowlist", {"apply", "diff"}},
      {"--all", {"apply"}},
  };
  for (const Owned& entry : owned) {
    if (entry.flag == name)
      return std::find(entry.verbs.begin(), entry.verbs.end(), verb) != entry.verbs.end();
  }
  // diff declares few flags of its own; the others that the stand-in knows
  // are unknown to it.
  static const std::vector<std::string_view> notForDiff = {
      "-A", "--all-namespaces", "-o", "--output", "--wait", "--force", "--client"};
  if (verb == "diff") return std::find(notForDiff.begin(), notForDiff.end(), name) == notForDiff.end();
  return true;
}

// Takes the spellings of Go's strconv.ParseBool and no others: "yes" or "tRUE" gives nullopt,
// which the caller turns into a usage problem.
std::optional<bool> ParseBool(std::string_view text) {
  if (text == "1" || text == "t" || text == "T" || text == "true" || text == "TRUE" || text == "True")
    return true;
  if (text == "0" || text == "f" || text == "F" || text == "false" || text == "FALSE" || text == "False") {
    return false;
  }
  return std::nullopt;
}

// The conditions kubectl wait understands.
bool KnownCondition(std::string_view condition) {
  if (condition == "delete" || condition == "create") return true;
  for (std::string_view prefix : {"condition=", "jsonpath="}) {
    // Something must follow the prefix: "condition=available" passes, "condition=" alone does not,
    // and neither does a bare "available".
    if (condition.starts_with(prefix) && condition.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace

Result<Invocation> ParseInvocation(const std::vector<std::string>& args, std::string_view role) {
  Invocation invocation;
  std::optional<std::string> usage_problem;  // the first flag the parser refuses
  // Kept apart from the Invocation so that an empty --for= can be told from no --for at all: the
  // first is refused as an unrecognized condition, the second leaves the field empty.
  std::optional<std::string> wait_for;
  bool force_conflicts = false;
  std::vector<std::string> given;
  auto refuse = [&usage_problem](std::string problem) {
    if (!usage_problem) usage_problem = std::move(problem);
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as a word, but in "-f -" it never gets here, because -f has already taken
    // it as its value.
    if (arg.size() < 2 || arg[0] != '-') {
      invocation.words.push_back(arg);
      continue;
    }
    std::string name = arg;
    std::optional<std::string> value;
    // The "=" is looked for before the joined form, and only the first one splits:
    // --for=condition=available gives --for and condition=available, and -n=demo gives demo rather
    // than "=demo".
    if (const size_t equals = arg.find('='); equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (arg[1] != '-' && arg.size() > 2 && TakesValue(arg.substr(0, 2))) {
      name = arg.substr(0, 2);  // -nNAMESPACE
      value = arg.substr(2);
    } else if (TakesValue(arg)) {
      if (i + 1 >= args.size()) {
        refuse("flag needs an argument: " + arg);
        continue;
      }
      // Moving the index past the value keeps it from being read as a flag or a word, even when it
      // begins with a dash.
      value = args[++i];
    }
    given.push_back(name);

    // A bare flag means true, and a value that ParseBool refuses leaves the field as it was.
    auto flag_bool = [&](bool& field) {
      const std::optional<bool> on = value ? ParseBool(*value) : std::optional<bool>(true);
      if (!on) {
        refuse("invalid argument \"" + *value + "\" for \"" + name +
               "\" flag: strconv.ParseBool: parsing \"" + *value + "\": invalid syntax");
        return;
      }
      field = *on;
    };

    if (name == "-n" || name == "--namespace") {
      invocation.namespace_name = value.value_or("");
    } else if (name == "-A" || name == "--all-namespaces") {
      invocation.all_namespaces = true;
    } else if (name == "-o" || name == "--output") {
      invocation.output = value.value_or("");
    } else if (name == "-f" || name == "--filename") {
      invocation.file = value.value_or("");
    } else if (name == "--dry-run") {
      // A bare --dry-run means client. The next argument is not taken as the mode, since
      // TakesValue does not list the flag.
      const std::string mode = value.value_or("client");
      if (mode == "client" || mode == "true") {
        invocation.dry_run = "client";
      } else if (mode == "server") {
        invocation.dry_run = "server";
      } else if (mode == "none" || mode == "false") {
        invocation.dry_run.clear();
      } else {
        return Error("error: Invalid dry-run value (" + mode +
                     "). Must be \"none\", \"server\", or \"client\".");
      }
    } else if (name == "--server-side") {
      flag_bool(invocation.server_side);
    } else if (name == "--force-conflicts") {
      flag_bool(force_conflicts);
    } else if (name == "--overwrite") {
      flag_bool(invocation.overwrite);
    } else if (name == "--ignore-not-found") {
      flag_bool(invocation.ignore_not_found);
    } else if (name == "--context") {
      invocation.context = value.value_or("");
    } else if (name == "--kubeconfig") {
      invocation.kubeconfig = value.value_or("");
    } else if (name == "--timeout") {
      // The duration is only checked; the Invocation does not carry it.
      if (const gotext::ParsedDuration timeout = gotext::ParseDuration(value.value_or("")); !timeout.ok()) {
        refuse("invalid argument \"" + value.value_or("") + "\" for \"--timeout\" flag: " + timeout.error);
      }
    } else if (name == "--request-timeout") {
      if (!ValidRequestTimeout(value.value_or(""))) {
        return Error(
            "error: Invalid timeout value. Timeout must be a single integer in seconds, or an integer "
            "followed "
            "by a corresponding time unit (e.g. 1s | 2m | 3h)");
      }
    } else if (name == "-l" || name == "--selector") {
      invocation.selector = value.value_or("");
    } else if (name == "--prune") {
      flag_bool(invocation.prune);
    } else if (name == "--all") {
      flag_bool(invocation.all);
    } else if (name == "--prune-allowlist") {
      invocation.prune_allowlist.push_back(value.value_or(""));
    } else if (name == "--for") {
      wait_for = value.value_or("");
    } else if (!Ignored(name)) {
      refuse("unknown flag: " + name);
    }
  }

  const std::string verb = invocation.words.empty() ? std::string() : invocation.words.front();
  // Without a verb there is nothing to check against. A problem found in the loop above stays the
  // one that is reported, since refuse keeps the first.
  for (const std::string& name : given) {
    if (!verb.empty() && !DeclaredFor(verb, name)) {
      refuse("unknown flag: " + name);
      break;
    }
  }
  // diff has a usage message of its own, and its failures exit with 2.
  if (usage_problem && verb == "diff") {
    return Error("error: " + *usage_problem + "\nSee '" + std::string(role) +
                 " diff -h' for help and examples")
        .WithExitStatus(2);
  }
  if (usage_problem) {
    std::string text = "Error: " + *usage_problem;
    if (!verb.empty()) text += "\nSee '" + std::string(role) + " " + verb + " --help' for usage.";
    return Error(text);
  }
  if (verb == "diff" && force_conflicts && !invocation.server_side) {
    return Error("error: --force-conflicts only works with --server-side").WithExitStatus(2);
  }
  if (verb == "apply" && force_conflicts && !invocation.server_side) {
    return Error("error: --force-conflicts only works with --server-side");
  }
  if (verb == "apply" && invocation.server_side && invocation.dry_run == "client") {
    return Error(
        "error: --dry-run=client doesn't work with --server-side (did you mean --dry-run=server instead?)");
  }
  if ((verb == "apply" || verb == "diff") && invocation.prune) {
    const int status = verb == "diff" ? 2 : 1;
    if (invocation.all && !invocation.selector.empty()) {
      return Error("error: cannot set --all and --selector at the same time").WithExitStatus(status);
    }
    // Only apply insists on --all or a selector; diff --prune goes on with neither.
    if (!invocation.all && invocation.selector.empty() && verb == "apply") {
      return Error(
          "error: all resources selected for prune without explicitly passing --all. To prune all resources, "
          "pass the --all flag. If you did not mean to prune all resources, specify a label selector");
    }
    for (const std::string& kind : invocation.prune_allowlist) {
      // Two slashes make three parts: core/v1/Secret passes, v1/Secret has one slash and Secret
      // none. The parts themselves are not examined, and without --prune the list is not looked
      // at.
      if (std::count(kind.begin(), kind.end(), '/') != 2) {
        return Error("error: invalid GroupVersionKind format: " + kind +
                     ", please follow <group/version/kind>")
            .WithExitStatus(status);
      }
    }
  }
  if (wait_for && !KnownCondition(*wait_for))
    return Error("error: unrecognized condition: \"" + *wait_for + "\"");
  invocation.wait_for = wait_for.value_or("");
  return invocation;
}

}  // namespace zorvan::demo

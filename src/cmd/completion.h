#pragma once

// Completion of a command line from the command tree: the shell scripts pass
// the words typed so far to the hidden "__complete" command and offer what it
// prints.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/command.h"

namespace zorvan::cmd {

// What the shell does besides offering the candidates.
enum class Directive {
  kNoFiles,  // offer the candidates only
  kFiles,    // complete file paths instead
};

struct Completion {
  std::vector<std::string> candidates;
  Directive directive = Directive::kNoFiles;
};

// What completion may ask outside the command line.
struct CompletionSources {
  // The environment names of the overrides file at this path; none when it
  // cannot be read.
  std::function<std::vector<std::string>(const std::string& overridesPath)> environments;
  // The context names of the kube configuration at this path (empty: the one
  // kubectl chooses); none when they cannot be listed.
  std::function<std::vector<std::string>(const std::string& kubeconfig)> contexts;
};

// The candidates for the last of the words typed after the program name (an
// empty last word when the cursor follows a blank).
Completion Complete(Command& root, const std::vector<std::string>& words, const CompletionSources& sources);

// What "__complete" prints: one candidate a line, then ":0" (candidates only)
// or ":1" (file paths). Candidates that would break a line are left out.
std::string CompletionReply(const Completion& completion);

}  // namespace zorvan::cmd

#pragma once

#include <string>

#include "cmd/command.h"
#include "render/template_sets.h"
#include "result/result.h"

namespace zorvan::cmd {

// Each command reads its flags into one small record at the start of its
// handler, in the order its steps read them; the first failed read ends the
// handler.

struct InitOptions {
  std::string overridesPath;
  std::string dryRun;
  bool printYaml = false;
  int verbosity = 0;
};
Result<InitOptions> ReadInitOptions(Command& command);

struct ApplyOptions {
  std::string overridesPath;
  int verbosity = 0;
  render::ComponentSelection selection;
  std::string dryRun;
  bool restore = false;
  bool printYaml = false;
};
Result<ApplyOptions> ReadApplyOptions(Command& command);

struct DeleteOptions {
  std::string overridesPath;
  int verbosity = 0;
  std::string dryRun;
  render::ComponentSelection selection;
  bool printYaml = false;
};
Result<DeleteOptions> ReadDeleteOptions(Command& command);

struct CheckReadyOptions {
  std::string overridesPath;
};
CheckReadyOptions ReadCheckReadyOptions(Command& command);

struct DiagnosticOptions {
  std::string overridesPath;
  std::string dryRun;
  bool printYaml = false;
  int verbosity = 0;
};
Result<DiagnosticOptions> ReadDiagnosticOptions(Command& command);
DiagnosticOptions ReadDiagnosticDeleteOptions(Command& command);

}  // namespace zorvan::cmd

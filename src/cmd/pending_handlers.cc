// Handlers whose commands are still being built: they read their flags like
// the finished commands will, then say that the command is not there yet.
#include "cmd/commands.h"
#include "cmd/options.h"

namespace zorvan::cmd {
namespace {

Error NotImplemented(const std::string& command) {
  return Error("the " + command + " command is not implemented yet");
}

}  // namespace

Status runInit(Command& command, const std::vector<std::string>&) {
  auto options = ReadInitOptions(command);
  if (!options) return options.error();
  return NotImplemented("init");
}

Status runApplyVelm(Command& command, const std::vector<std::string>&) {
  auto options = ReadApplyOptions(command);
  if (!options) return options.error();
  return NotImplemented("apply");
}

Status runDelete(Command& command, const std::vector<std::string>&) {
  auto options = ReadDeleteOptions(command);
  if (!options) return options.error();
  return NotImplemented("delete");
}

Status runCheckReady(Command& command, const std::vector<std::string>&) {
  ReadCheckReadyOptions(command);
  return NotImplemented("check-ready");
}

Status runDiagnostic(Command& command, const std::vector<std::string>&) {
  auto options = ReadDiagnosticOptions(command);
  if (!options) return options.error();
  return NotImplemented("diagnostic");
}

Status runDiagnosticDelete(Command& command, const std::vector<std::string>&) {
  ReadDiagnosticDeleteOptions(command);
  return NotImplemented("diagnostic delete");
}

}  // namespace zorvan::cmd

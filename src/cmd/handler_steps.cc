#include "cmd/handler_steps.h"

#include "cluster/kubectl.h"
#include "cmd/flag_texts.h"
#include "log/logger.h"

namespace zorvan::cmd {
namespace {

template <typename T>
Result<T> WithHelpText(Result<T> read, std::string_view name) {
  if (read) return read;
  return Error(read.error().message() + ": " + std::string(flagtext::ForName(name)));
}

}  // namespace

std::string OverridesPath(Command& command) {
  auto path = command.Flags().GetString("file-override-config");
  return path ? *path : "overrides.yaml";
}

int DebugSwitch(Command& command, bool readVerbosity) {
  auto verbose = command.Flags().GetBool("verbose");
  if (verbose && *verbose) log::DebugEnabled = true;
  if (!readVerbosity) return 0;
  auto level = command.Flags().GetInt8("v");
  if (!level) return 0;
  if (*level > 0) log::DebugEnabled = true;
  return *level;
}

bool IsClientSideDryRun(std::string_view dryRun) {
  return cluster::IsClientDryRun(dryRun);
}

Result<std::string> DeletionDryRun(Command& command) {
  auto mode = cluster::DryRunMode(ReadStringOrEmpty(command, "dry-run"));
  if (!mode) return mode.error();
  return std::string(*mode);
}

Result<bool> ReadBool(Command& command, std::string_view name) {
  return WithHelpText(command.Flags().GetBool(name), name);
}

Result<std::string> ReadString(Command& command, std::string_view name) {
  return WithHelpText(command.Flags().GetString(name), name);
}

bool ReadBoolOrFalse(Command& command, std::string_view name) {
  auto value = command.Flags().GetBool(name);
  return value && *value;
}

std::string ReadStringOrEmpty(Command& command, std::string_view name) {
  auto value = command.Flags().GetString(name);
  return value ? *value : std::string();
}

}  // namespace zorvan::cmd

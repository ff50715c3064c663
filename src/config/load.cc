/*
 * Turns two YAML files into one Config. Both pass through loadYamlFile, the overrides are then
 * moved into the defaults record, and SetFixedValues comes last because it must overwrite whatever
 * the files said. Errors gain their prefixes on the way up, the outermost step first in the text.
 */
#include "config/load.h"

#include <string>
#include <utility>

#include "config/decode.h"
#include "config/file_system.h"
#include "config/merge.h"
#include "log/logger.h"

namespace zorvan::config {

Result<Config> loadYamlFile(std::string_view path, const CurrentContext& currentContext,
                            std::vector<UnknownKey>* unknown) {
  log::Progress("Parsing file: " + std::string(path) + "\n");
  Result<std::string> text = ReadInputFile(path);
  if (!text.ok()) return text.error().Wrap("unable to read file: ");
  // Both files append to the same vector, so just the entries added by this decode get this path:
  // with two keys from the defaults, `before` is 2 for the overrides. The loop runs ahead of the
  // error check, so keys found before a failed decode are labelled too.
  const size_t before = unknown != nullptr ? unknown->size() : 0;
  Result<Config> config = DecodeConfig(*text, unknown);
  if (unknown != nullptr) {
    for (size_t i = before; i < unknown->size(); ++i) (*unknown)[i].file = path;
  }
  // The line numbers of the message are those of this file.
  if (!config.ok()) return config.error().Wrap(std::string(path) + ": ").Wrap("unable to parse yaml data: ");
  // Filled in per file, before the merge. With `d` in the defaults, no name in the overrides and
  // the context `ctx`, the overrides carry `ctx` and it replaces `d`.
  if (config->K8sCluster.Name.empty()) config->K8sCluster.Name = currentContext();
  return config;
}

Result<std::vector<UnknownKey>> FindUnknownKeys(std::string_view path) {
  Result<std::string> text = ReadInputFile(path);
  if (!text.ok()) return text.error().Wrap("unable to read file: ");
  std::vector<UnknownKey> unknown;
  // On failure the keys collected so far are dropped and the error alone is returned.
  if (Result<Config> config = DecodeConfig(*text, &unknown); !config.ok())
    return config.error().Wrap(std::string(path) + ": ").Wrap("unable to parse yaml data: ");
  for (UnknownKey& key : unknown) key.file = path;
  return unknown;
}

void SetFixedValues(Config& config) {
  config.ZorvanUserID = "999";
  config.ZorvanGroupID = "998";
  config.EnvoyUserID = "101";
  config.EnvoyGroupID = "101";
  config.ZorvanControllerNamespace = "zorvan-system";
  config.IstioNamespace = "istio-system";
  config.ZorvanDiagnosticCollectorNamespace = "zorvan-diagnostic";
  config.CertManagerNamespace = "cert-manager";
  config.Cassandra.Auth.Admin.Username = "admin_user";
  config.Cassandra.Auth.DDL.Username = "ddl_user";
  config.Cassandra.Auth.DML.Username = "dml_user";
  config.RuntimeInstallDir = "/opt/zorvan/zorvan-runtime";
  config.Logger.PodServiceAccountName = "zorvan-logger-zorvan-telemetry";
}

Result<Config> LoadConfigData(std::string_view defaultsPath, std::string_view overridesPath,
                              const CurrentContext& currentContext, std::vector<UnknownKey>* unknown) {
  Result<Config> defaults = loadYamlFile(defaultsPath, currentContext, unknown);
  if (!defaults.ok()) return defaults.error().Wrap("unable to load default config values: ");
  // Comes before the second read, so a missing overrides file fails with the "stat" message and
  // logs no "Parsing file" line.
  if (Status exists = CheckExists(overridesPath); !exists.ok()) return exists.error();
  Result<Config> overrides = loadYamlFile(overridesPath, currentContext, unknown);
  if (!overrides.ok()) return overrides.error();
  // Records of one type always merge, so the merge has no failure to wrap in
  // "unable to override values: ".
  MergeInto(*defaults, std::move(*overrides));
  SetFixedValues(*defaults);
  return defaults;
}

}  // namespace zorvan::config

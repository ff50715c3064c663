/*
 * Loads the defaults and the user's overrides, giving the loader a function for the current
 * kubectl context, and prefixes a failure with its own message.
 */
#include "cmd/overrides_step.h"

#include "cluster/current_context.h"
#include "config/load.h"

namespace zorvan::cmd {

Result<config::Config> LoadOverrides(const std::string& overridesPath) {
  const std::string defaultsPath = std::string("config/") + "values.yaml";
  auto loaded = config::LoadConfigData(defaultsPath, overridesPath, cluster::KubectlCurrentContext);
  if (!loaded) return loaded.error().Wrap("unable to load configuration: ");
  return loaded;
}

}  // namespace zorvan::cmd

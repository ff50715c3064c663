#include "cmd/component_stream.h"

#include "render/template_sets.h"

namespace zorvan::cmd {

Result<std::string> ComponentStream(const Selection& selection, config::Config& cfg) {
  if (!selection.settings.empty()) return render::GetSettingsYaml(selection.settings, cfg);
  return render::GetVelmComponentsYaml(selection.org, selection.env, selection.allEnvs, selection.datastore,
                                       selection.telemetry, selection.redis, cfg);
}

}  // namespace zorvan::cmd

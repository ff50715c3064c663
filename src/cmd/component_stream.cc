/*
 * Renders a selection with one of two renderers; once a settings group is named, the organization,
 * environment and component flags are not passed on.
 */
#include "cmd/component_stream.h"

#include "render/template_sets.h"

namespace zorvan::cmd {

Result<text_template::Output> ComponentStream(const Selection& selection, config::Config& cfg) {
  if (!selection.settings.empty()) return render::GetSettingsManifest(selection.settings, cfg);
  return render::GetVelmComponentsManifest(selection.org, selection.env, selection.allEnvs,
                                           selection.datastore, selection.telemetry, selection.redis, cfg);
}

}  // namespace zorvan::cmd

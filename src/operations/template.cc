/*
 * Runs a flow against an offline cluster client, then writes the streams it was sent to a
 * directory or prints them to standard output.
 */
#include <string>
#include <string_view>

#include "log/output.h"
#include "operations/offline_cluster_client.h"
#include "operations/operations.h"
#include "render/manifest_directory.h"

namespace zorvan::operations {

Status Template(const TemplateOptions& options, const Services& services,
                const std::function<Status(const Services&)>& flow) {
  OfflineClusterClient cluster(
      StatedCluster{options.openShift, options.orlanInstalled, services.cluster.connection().context});
  // Swaps the client and silences the text callback but keeps the platform validation and base
  // directory, so the flow renders from the same files as it would against a cluster.
  const Services offline{cluster, services.validatePlatform, [](std::string_view) {}, services.baseDirectory};
  if (Status ran = flow(offline); !ran) return ran;
  const std::vector<render::SentStream>& sent = cluster.sent();
  if (!options.outputDirectory.empty()) {
    return render::WriteManifestDirectory(options.outputDirectory, sent, options.force);
  }
  for (const render::SentStream& stream : sent) {
    const std::string_view pieces[] = {stream.stream, "\n"};
    if (Status printed = log::PrintStdout(pieces); !printed)
      return printed.error().Wrap("unable to print yaml config: ");
  }
  return Ok();
}

}  // namespace zorvan::operations

#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "operations/operations.h"
#include "render/template_sets.h"
#include "result/result.h"

namespace zorvan::operations {

// Steps that several flows share.

// The defaults file beside the template directories, and the user's
// overrides laid over it: "unable to load configuration: ..." on failure.
Result<config::Config> LoadOverrides(const LoadOptions& options, const Services& services);

// Fails when the defaults or the overrides file has a key that names no
// field, before anything else runs (the global --strict). A file that cannot
// be read or decoded is left to the loading, which says why.
Status RefuseUnknownKeys(const LoadOptions& options, std::string_view baseDirectory);

// The dry run that the deletions a flow makes on its way copy: "", "client"
// or "server". Fails for a value that kubectl would refuse, so that a flow
// refuses it before anything runs.
Result<std::string> DeletionDryRun(std::string_view dryRun);

// "client" and the spellings of true ask for a client-side dry run, as
// kubectl reads them.
bool IsClientSideDryRun(std::string_view dryRun);

// The values of -o: "json", or "text" (the same as none).
Status CheckOutputFormat(std::string_view output);

// Turns the debug log on when the options ask for it.
void SwitchDebug(bool debug);

// The components in the order they come up, from the controller to the last
// environment; the first that is not running or not installed ends the
// check, unless `every` asks to go on to the others (a component whose state
// cannot be read ends it all the same). The answer fails as the first that is
// not ready and holds all that were checked. The datastore, telemetry and
// Redis are left out when the overrides switch them off (cassandra, both
// logger and metrics, redis).
cluster::Readiness CheckComponents(ClusterClient& client, const config::Config& cfg, bool every);

// Refuses an -o value of check-ready, or one that its --format excludes.
Status CheckReadyOutput(const CheckReadyOptions& options);

// What check-ready -o json prints: the verdict and everything checked.
std::string ReadinessDocument(const cluster::Readiness& found);

// Succeeds when cert-manager's custom resources are installed.
Status ValidatePreInit(ClusterClient& client);
// Succeeds when cert-manager and the Zorvan operators are installed.
Status ValidateInit(ClusterClient& client);

// What the template functions reach while a flow renders: the flow's cluster
// client. Certificates are kept where they can be when keepCertificates and
// the client may hold secrets; otherwise they are made new.
render::ClusterAccess RenderAccess(const Services& services, bool keepCertificates);

// The record and the stream of the chosen components, as apply sends them.
struct RenderedComponents {
  config::Config config;
  text_template::Output stream;
};

// What apply and diff do before they hand the stream to kubectl: the
// prerequisites, the overrides, the platform validation gate (as the dry run
// decides), the restore switch, the namespace check, then beforeRendering
// when given, and the rendering, which keeps the certificates that the
// cluster's secrets hold unless rotateCertificates.
Result<RenderedComponents> RenderComponents(const LoadOptions& options,
                                            const render::ComponentSelection& selection,
                                            std::string_view dryRun, bool restore, bool rotateCertificates,
                                            const Services& services,
                                            const std::function<Status()>& beforeRendering = {});

}  // namespace zorvan::operations

#include "cloud/cumora_settings_validation.h"
#include "cmd/commands.h"
#include "log/output.h"
#include "operations/operations.h"

namespace zorvan::cmd {
namespace {

// The services of a real run: kubectl and oc from PATH, the platform's
// APIs, the process's standard error.
const operations::Services& RealServices() {
  static operations::KubectlClusterClient client;
  static const operations::Services services{client, cloud::PlatformValidationGate,
                                             [](std::string_view text) { log::WriteStderr(text); }, ""};
  return services;
}

}  // namespace

Status runInit(const BoundFlags& flags) {
  return operations::Init(ToInitOptions(flags.global, flags.init), RealServices());
}

Status runApplyVelm(const BoundFlags& flags) {
  return operations::Apply(ToApplyOptions(flags.global, flags.apply), RealServices());
}

Status runDiff(const BoundFlags& flags) {
  return operations::Diff(ToDiffOptions(flags.global, flags.diff), RealServices());
}

Status runDelete(const BoundFlags& flags) {
  return operations::Delete(ToDeleteOptions(flags.global, flags.remove), RealServices());
}

Status runCheckReady(const BoundFlags& flags) {
  return operations::CheckReady(ToCheckReadyOptions(flags.global, flags.checkReady), RealServices());
}

Status runEncode(const BoundFlags& flags) {
  return operations::Encode(ToEncodeOptions(flags.global, flags.encode), RealServices());
}

Status runDiagnostic(const GlobalFlags& global, const std::string& dryRun) {
  return operations::DiagnosticApply(ToDiagnosticOptions(global, dryRun), RealServices());
}

Status runDiagnosticDelete(const GlobalFlags& global) {
  return operations::DiagnosticDelete(ToDiagnosticOptions(global, global.dryRun), RealServices());
}

}  // namespace zorvan::cmd

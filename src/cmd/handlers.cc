#include "cloud/cumora_settings_validation.h"
#include "cluster/connection.h"
#include "cmd/commands.h"
#include "log/output.h"
#include "operations/operations.h"
#include "text/quote.h"

namespace zorvan::cmd {
namespace {

// The services of a real run: kubectl and oc from PATH, talking to the
// cluster that the global flags name; the platform's APIs; the process's
// standard error.
class RealServices {
 public:
  explicit RealServices(cluster::Connection connection)
      : client_(std::move(connection)),
        services_{client_, cloud::PlatformValidationGate,
                  [](std::string_view text) { log::WriteStderr(text); }, ""} {}
  operator const operations::Services&() const { return services_; }

 private:
  operations::KubectlClusterClient client_;
  operations::Services services_;
};

// Runs `run` with the real services, once the global flags name a cluster
// connection that can be used.
template <typename Run>
Status WithServices(const GlobalFlags& global, Run run) {
  Result<cluster::RequestTimeout> timeout = cluster::ParseRequestTimeout(global.requestTimeout);
  if (!timeout) {
    return timeout.error().Wrap("invalid argument " + text::Quote(global.requestTimeout) +
                                " for \"--request-timeout\" flag: ");
  }
  const RealServices services(cluster::Connection(global.context, global.kubeconfig, std::move(*timeout)));
  return run(services);
}

}  // namespace

Status runInit(const BoundFlags& flags) {
  return WithServices(flags.global, [&](const operations::Services& services) {
    return operations::Init(ToInitOptions(flags.global, flags.init), services);
  });
}

Status runApplyVelm(const BoundFlags& flags) {
  return WithServices(flags.global, [&](const operations::Services& services) {
    return operations::Apply(ToApplyOptions(flags.global, flags.apply), services);
  });
}

Status runDiff(const BoundFlags& flags) {
  return WithServices(flags.global, [&](const operations::Services& services) {
    return operations::Diff(ToDiffOptions(flags.global, flags.diff), services);
  });
}

Status runDelete(const BoundFlags& flags) {
  return WithServices(flags.global, [&](const operations::Services& services) {
    return operations::Delete(ToDeleteOptions(flags.global, flags.remove), services);
  });
}

Status runCheckReady(const BoundFlags& flags) {
  const operations::CheckReadyOptions options = ToCheckReadyOptions(flags.global, flags.checkReady);
  return WithServices(flags.global, [&](const operations::Services& services) {
    if (options.wait > std::chrono::nanoseconds::zero()) {
      return operations::WaitUntilReady(options, services, operations::SystemClock());
    }
    return operations::CheckReady(options, services);
  });
}

Status runEncode(const BoundFlags& flags) {
  return WithServices(flags.global, [&](const operations::Services& services) {
    return operations::Encode(ToEncodeOptions(flags.global, flags.encode), services);
  });
}

Status runDiagnostic(const GlobalFlags& global, const std::string& dryRun) {
  return WithServices(global, [&](const operations::Services& services) {
    return operations::DiagnosticApply(ToDiagnosticOptions(global, dryRun), services);
  });
}

Status runDiagnosticDelete(const GlobalFlags& global) {
  return WithServices(global, [&](const operations::Services& services) {
    return operations::DiagnosticDelete(ToDiagnosticOptions(global, global.dryRun), services);
  });
}

}  // namespace zorvan::cmd

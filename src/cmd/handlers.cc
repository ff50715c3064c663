/*
 * Connects the parsed command-line flags to the operations that carry the commands out. Each
 * handler turns its flags into an options struct and passes it on, in most cases with a
 * RealServices object that bundles the cluster client, the validation gate and the error output.
 * Handlers that go through WithServices need a valid request timeout first. The template and
 * validate handlers use OfflineConnection instead, and the template ones wrap the same flows in
 * operations::Template.
 */
#include "cloud/cumora_settings_validation.h"
#include "cluster/connection.h"
#include "cmd/commands.h"
#include "config/overrides_schema.h"
#include "log/output.h"
#include "operations/operations.h"
#include "operations/steps.h"
#include "text/quote.h"

namespace zorvan::cmd {
namespace {

// The services of a real run: kubectl and oc from PATH, talking to the
// cluster that the global flags name; the platform's APIs; the process's
// standard error.
class RealServices {
 public:
  // Members are initialised in the order of their declaration, and services_ is built from
  // client_, so client_ must stay declared before it.
  explicit RealServices(cluster::Connection connection)
      : client_(std::move(connection)),
        services_{client_, cloud::PlatformValidationGate,
                  [](std::string_view text) { log::WriteStderr(text); }, ""} {}
  // Lets a RealServices object stand where Services is expected. The reference points into this
  // object and is good for as long as the object lives; a temporary made in a call's arguments
  // lasts until that call has returned.
  operator const operations::Services&() const { return services_; }

 private:
  operations::KubectlClusterClient client_;
  operations::Services services_;
};

// The cluster that the commands which never ask it name (for its context).
cluster::Connection OfflineConnection(const GlobalFlags& global) {
  // The request timeout is left out, so a malformed --request-timeout does not fail the commands
  // that use this connection.
  return cluster::Connection(global.context, global.kubeconfig);
}

// Runs `run` with the real services, once the global flags name a cluster
// connection that can be used.
template <typename Run>
Status WithServices(const GlobalFlags& global, Run run) {
  // The timeout arrives as plain text and is parsed here, before the connection is made. If it is
  // refused, run is never called, and the error has the same form as the one for a refused flag
  // value.
  Result<cluster::RequestTimeout> timeout = cluster::ParseRequestTimeout(global.requestTimeout);
  if (!timeout) {
    return timeout.error().Wrap("invalid argument " + text::Quote(global.requestTimeout) +
                                " for \"--request-timeout\" flag: ");
  }
  const RealServices services(cluster::Connection(global.context, global.kubeconfig, std::move(*timeout)));
  return run(services);
}

}  // namespace

// Needs just the path of the overrides, so it makes no services and does not look at the request
// timeout.
Status refuseUnknownKeys(const GlobalFlags& global) {
  operations::LoadOptions options;
  options.overridesPath = global.overridesPath;
  return operations::RefuseUnknownKeys(options, "");
}

Status runInit(const BoundFlags& flags) {
  // Capturing by reference is fine here and in the handlers below, because WithServices calls the
  // lambda before it returns.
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
  // Built outside the lambda, since the wait time in it decides which operation runs.
  const operations::CheckReadyOptions options = ToCheckReadyOptions(flags.global, flags.checkReady);
  return WithServices(flags.global, [&](const operations::Services& services) {
    // A positive wait selects the waiting operation, which also gets a clock. Zero or a negative
    // duration goes to CheckReady.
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

// The dry-run value is a parameter of its own here, while the delete handler below takes it from
// the global flags.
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

// The flows as a real run makes them, but nothing is printed on the way and
// no dry run is asked for: what they send is the output.
template <typename Options>
Options Rendering(Options options) {
  // The options were passed by value, so these changes stay in the copy that is returned. Any
  // options type with these two fields will do.
  options.dryRun.clear();
  options.printYaml = false;
  return options;
}

Status runTemplateInit(const BoundFlags& flags) {
  const auto options = Rendering(ToInitOptions(flags.global, flags.init));
  // Template gets the flow as a callable and decides with which services it runs: the lambda uses
  // the s it is given, not the RealServices object made here. The flow itself is the same function
  // that runInit calls.
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(OfflineConnection(flags.global)),
                              [&](const operations::Services& s) { return operations::Init(options, s); });
}

Status runTemplateApply(const BoundFlags& flags) {
  const auto options = Rendering(ToApplyOptions(flags.global, flags.apply));
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(OfflineConnection(flags.global)),
                              [&](const operations::Services& s) { return operations::Apply(options, s); });
}

Status runTemplateDelete(const BoundFlags& flags) {
  // The options come from the same conversion that runDelete uses, so the flags mean the same in
  // both commands until Rendering changes its two fields.
  const auto options = Rendering(ToDeleteOptions(flags.global, flags.remove));
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(OfflineConnection(flags.global)),
                              [&](const operations::Services& s) { return operations::Delete(options, s); });
}

Status runTemplateDiagnostic(const BoundFlags& flags) {
  // The diagnostic flow has no flags of its own here, so its options come from the global flags
  // alone.
  const auto options = Rendering(ToDiagnosticOptions(flags.global, ""));
  return operations::Template(
      ToTemplateOptions(flags.templ), RealServices(OfflineConnection(flags.global)),
      [&](const operations::Services& s) { return operations::DiagnosticApply(options, s); });
}

Status RunSchema(Command&, const std::vector<std::string>&) {
  // The status of the write is the command's result, so output that cannot be written makes the
  // command fail.
  return log::PrintStdout(config::OverridesJsonSchema());
}

// Fills the options by hand from two flags, the overrides path and the output setting, and uses
// the offline connection, so the request timeout plays no part.
Status runValidate(const BoundFlags& flags) {
  operations::ValidateOptions options;
  options.overridesPath = flags.global.overridesPath;
  options.output = flags.validate.output;
  return operations::Validate(options, RealServices(OfflineConnection(flags.global)));
}

}  // namespace zorvan::cmd

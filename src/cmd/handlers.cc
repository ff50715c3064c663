#include "cloud/cumora_settings_validation.h"
#include "cluster/connection.h"
#include "cmd/commands.h"
#include "config/overrides_schema.h"
#include "log/output.h"
#include "operations/operations.h"
#include "operations/steps.h"

namespace zorvan::cmd {
namespace {

// The services of a real run: kubectl and oc from PATH, talking to the
// cluster that the global flags name; the platform's APIs; the process's
// standard error.
class RealServices {
 public:
  explicit RealServices(const GlobalFlags& global)
      : client_(cluster::Connection{global.context, global.kubeconfig, {}}),
        services_{client_, cloud::PlatformValidationGate,
                  [](std::string_view text) { log::WriteStderr(text); }, ""} {}
  operator const operations::Services&() const { return services_; }

 private:
  operations::KubectlClusterClient client_;
  operations::Services services_;
};

}  // namespace

Status refuseUnknownKeys(const GlobalFlags& global) {
  operations::LoadOptions options;
  options.overridesPath = global.overridesPath;
  return operations::RefuseUnknownKeys(options, "");
}

Status runInit(const BoundFlags& flags) {
  return operations::Init(ToInitOptions(flags.global, flags.init), RealServices(flags.global));
}

Status runApplyVelm(const BoundFlags& flags) {
  return operations::Apply(ToApplyOptions(flags.global, flags.apply), RealServices(flags.global));
}

Status runDiff(const BoundFlags& flags) {
  return operations::Diff(ToDiffOptions(flags.global, flags.diff), RealServices(flags.global));
}

Status runDelete(const BoundFlags& flags) {
  return operations::Delete(ToDeleteOptions(flags.global, flags.remove), RealServices(flags.global));
}

Status runCheckReady(const BoundFlags& flags) {
  const operations::CheckReadyOptions options = ToCheckReadyOptions(flags.global, flags.checkReady);
  if (options.wait > std::chrono::nanoseconds::zero()) {
    return operations::WaitUntilReady(options, RealServices(flags.global), operations::SystemClock());
  }
  return operations::CheckReady(options, RealServices(flags.global));
}

Status runEncode(const BoundFlags& flags) {
  return operations::Encode(ToEncodeOptions(flags.global, flags.encode), RealServices(flags.global));
}

Status runDiagnostic(const GlobalFlags& global, const std::string& dryRun) {
  return operations::DiagnosticApply(ToDiagnosticOptions(global, dryRun), RealServices(global));
}

Status runDiagnosticDelete(const GlobalFlags& global) {
  return operations::DiagnosticDelete(ToDiagnosticOptions(global, global.dryRun), RealServices(global));
}

// The flows as a real run makes them, but nothing is printed on the way and
// no dry run is asked for: what they send is the output.
template <typename Options>
Options Rendering(Options options) {
  options.dryRun.clear();
  options.printYaml = false;
  return options;
}

Status runTemplateInit(const BoundFlags& flags) {
  const auto options = Rendering(ToInitOptions(flags.global, flags.init));
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(flags.global),
                              [&](const operations::Services& s) { return operations::Init(options, s); });
}

Status runTemplateApply(const BoundFlags& flags) {
  const auto options = Rendering(ToApplyOptions(flags.global, flags.apply));
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(flags.global),
                              [&](const operations::Services& s) { return operations::Apply(options, s); });
}

Status runTemplateDelete(const BoundFlags& flags) {
  const auto options = Rendering(ToDeleteOptions(flags.global, flags.remove));
  return operations::Template(ToTemplateOptions(flags.templ), RealServices(flags.global),
                              [&](const operations::Services& s) { return operations::Delete(options, s); });
}

Status runTemplateDiagnostic(const BoundFlags& flags) {
  const auto options = Rendering(ToDiagnosticOptions(flags.global, ""));
  return operations::Template(
      ToTemplateOptions(flags.templ), RealServices(flags.global),
      [&](const operations::Services& s) { return operations::DiagnosticApply(options, s); });
}

Status RunSchema(Command&, const std::vector<std::string>&) {
  if (!log::WriteStdout(config::OverridesJsonSchema())) return Error("unable to print the schema");
  return Ok();
}

Status runValidate(const BoundFlags& flags) {
  operations::ValidateOptions options;
  options.overridesPath = flags.global.overridesPath;
  options.output = flags.validate.output;
  return operations::Validate(options, RealServices(flags.global));
}

}  // namespace zorvan::cmd

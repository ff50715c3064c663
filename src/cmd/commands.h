#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/command.h"
#include "cmd/options.h"
#include "result/result.h"

namespace zorvan::cmd {

// The zorvanctl command tree with its global flags.
std::unique_ptr<Command> NewRootCommand();

// Runs zorvanctl over the process arguments; returns the exit status.
int Execute(int argc, char** argv);

// The global --strict: fails on a key of the defaults or overrides file
// that names no setting.
Status refuseUnknownKeys(const GlobalFlags& global);

// Handlers, each reading the fields its flags are bound to.
Status runInit(const BoundFlags& flags);
Status runApplyVelm(const BoundFlags& flags);
Status runDelete(const BoundFlags& flags);
Status RunVersion(const BoundFlags& flags);
Status runCheckReady(const BoundFlags& flags);
Status runEncode(const BoundFlags& flags);
Status runDiagnostic(const GlobalFlags& global, const std::string& dryRun);
Status runDiagnosticDelete(const GlobalFlags& global);
Status runDiff(const BoundFlags& flags);
// "template": the streams of init, apply, delete and diagnostic apply,
// rendered without a cluster.
Status runTemplateInit(const BoundFlags& flags);
Status runTemplateApply(const BoundFlags& flags);
Status runTemplateDelete(const BoundFlags& flags);
Status runTemplateDiagnostic(const BoundFlags& flags);
Status runValidate(const BoundFlags& flags);
Status RunSchema(Command& command, const std::vector<std::string>& args);

}  // namespace zorvan::cmd

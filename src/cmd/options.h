#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "operations/operations.h"

namespace zorvan::cmd {

// The fields that the flags are bound to when they are declared: the global
// flags, and each command's own. A command's own flag of the same name as a
// global one hides the global one for that command.
struct GlobalFlags {
  bool printYaml = false;
  std::string overridesPath;
  bool verbose = false;
  int8_t v = 0;
  std::string settings;
  std::string dryRun;
  std::string org;
  std::string env;
  bool allEnvs = false;
  bool datastore = false;
  bool telemetry = false;
  bool redis = false;
  std::string context;
  std::string kubeconfig;
  std::string requestTimeout;
  bool strict = false;
  bool quiet = false;
};

struct InitFlags {
  std::string dryRun;
  bool rotateCertificates = false;
};

struct ApplyFlags {
  std::string dryRun;
  bool org = false;
  std::string env;
  bool restore = false;
  bool prune = false;
  bool rotateCertificates = false;
};

struct DiffFlags {
  bool org = false;
  std::string env;
  bool prune = false;
  bool rotateCertificates = false;
};

struct DeleteFlags {
  bool all = false;
  bool org = false;
  std::string env;
  std::string dryRun;
};

struct CheckReadyFlags {
  std::string format;
  std::string output;
  std::chrono::nanoseconds wait{0};
};

struct EncodeFlags {
  std::string org;
  std::string env;
};

struct DiagnosticFlags {
  std::string dryRun;
};

struct ValidateFlags {
  std::string output;
};

struct VersionFlags {
  std::string output;
};

// The cluster facts and the output of "template"'s sub-commands.
struct TemplateFlags {
  bool openShift = false;
  bool orlanInstalled = false;
  std::string outputDir;
  bool force = false;
};

struct BoundFlags {
  GlobalFlags global;
  InitFlags init;
  ApplyFlags apply;
  DeleteFlags remove;
  CheckReadyFlags checkReady;
  EncodeFlags encode;
  DiagnosticFlags diagnostic;
  DiffFlags diff;
  TemplateFlags templ;
  ValidateFlags validate;
  VersionFlags version;
};

// Each command's options, completed from the bound fields.
operations::InitOptions ToInitOptions(const GlobalFlags& global, const InitFlags& own);
operations::ApplyOptions ToApplyOptions(const GlobalFlags& global, const ApplyFlags& own);
operations::DiffOptions ToDiffOptions(const GlobalFlags& global, const DiffFlags& own);
operations::DeleteOptions ToDeleteOptions(const GlobalFlags& global, const DeleteFlags& own);
operations::CheckReadyOptions ToCheckReadyOptions(const GlobalFlags& global, const CheckReadyFlags& own);
operations::EncodeOptions ToEncodeOptions(const GlobalFlags& global, const EncodeFlags& own);
// The dry run comes from "diagnostic --dry-run" for the group itself and
// from the global flag for its sub-commands.
operations::DiagnosticOptions ToDiagnosticOptions(const GlobalFlags& global, const std::string& dryRun);
operations::TemplateOptions ToTemplateOptions(const TemplateFlags& own);

}  // namespace zorvan::cmd

#pragma once

// The commands' flows, each a function of its options and of the services it
// works through, so that a flow runs the same under the command line and
// under a test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "log/logger.h"
#include "operations/cluster_client.h"
#include "render/template_sets.h"
#include "result/result.h"

namespace zorvan::operations {

struct Services {
  ClusterClient& cluster;
  // The platform validation step (skipped in a client-side dry run).
  std::function<Status(const config::Config&, bool clientSideDryRun)> validatePlatform;
  // Progress messages, as the standard error stream takes them.
  std::function<void(std::string_view)> writeStderr;
  // The folder that holds config/ and the template directories; the working
  // directory when empty.
  std::string baseDirectory;

  // A progress message ("Invoking ..."), which --quiet leaves out; answers,
  // warnings and errors go to writeStderr itself.
  void progress(std::string_view text) const {
    if (!log::QuietEnabled) writeStderr(text);
  }
};

// Options common to the flows that load the overrides.
struct LoadOptions {
  std::string overridesPath = "overrides.yaml";
  // Turns the debug log on at the point where the flow reads its options.
  bool debug = false;
};

// The certificate functions keep what the cluster's secrets hold while it
// is valid long enough, unless rotateCertificates asks for new ones.
struct InitOptions : LoadOptions {
  std::string dryRun;
  bool printYaml = false;
  int verbosity = 0;
  bool rotateCertificates = false;
};

struct ApplyOptions : LoadOptions {
  render::ComponentSelection selection;
  std::string dryRun;
  bool restore = false;
  bool printYaml = false;
  int verbosity = 0;
  // Removes what the selection applied before and no longer renders
  // (operations/prune.h); without it, what would go is only named.
  bool prune = false;
  bool rotateCertificates = false;
};

// The stream of apply for the same selection, compared with the cluster.
struct DiffOptions : LoadOptions {
  render::ComponentSelection selection;
  bool printYaml = false;
  int verbosity = 0;
  // Shows as removed what apply --prune would remove.
  bool prune = false;
  bool rotateCertificates = false;
};

struct DeleteOptions : LoadOptions {
  render::ComponentSelection selection;
  // Everything, init's sets included, whatever the selection names.
  bool all = false;
  std::string dryRun;
  bool printYaml = false;
  int verbosity = 0;
};

struct CheckReadyOptions : LoadOptions {
  // "junit" asks for the report; empty for the plain check.
  std::string format;
  // "json" for one JSON document of everything checked, on standard output;
  // "text" or empty for the sentence or the error alone.
  std::string output;
  // How long WaitUntilReady checks again; zero or less checks once.
  std::chrono::nanoseconds wait{0};
};

// Time as the waiting flows see it, so that a test can run them without
// waiting.
struct Clock {
  std::function<std::chrono::steady_clock::time_point()> now;
  // Sleeps, unless a termination signal comes first; fails then.
  std::function<Status(std::chrono::nanoseconds)> sleep;
  // Fails once a termination signal has come.
  std::function<Status()> stopped;
};

// The steady clock, sleeping until SIGINT or SIGTERM at the latest.
const Clock& SystemClock();

struct DiagnosticOptions : LoadOptions {
  std::string dryRun;
  bool printYaml = false;
  int verbosity = 0;
};

struct EncodeOptions {
  bool debug = false;
  std::string org;
  std::string env;
};

// Rendering without a cluster: a flow run against a cluster that these
// facts describe, which is never reached.
struct TemplateOptions {
  bool openShift = false;
  bool orlanInstalled = false;
  // One file per object in this directory instead of standard output.
  std::string outputDirectory;
  bool force = false;
};

// Runs `flow` as it would run on a cluster with the stated facts, with the
// platform validation of `services` and without progress messages, and
// writes the streams it would have sent as --print-yaml prints them: on
// standard output, or into options.outputDirectory. Nothing is written when
// the flow fails.
Status Template(const TemplateOptions& options, const Services& services,
                const std::function<Status(const Services&)>& flow);

// Checking an overrides file without a cluster.
struct ValidateOptions {
  std::string overridesPath = "overrides.yaml";
  // "json" for a JSON array; lines "FILE:LINE:COLUMN: MESSAGE" otherwise.
  std::string output;
};

// What validate finds, at a place of a file.
struct Finding {
  std::string file;
  uint32_t line = 1;
  uint32_t column = 1;
  std::string message;
};

// The findings of both files: keys that name no setting, values of the
// wrong type, and what the templates' checks refuse when every set is
// rendered (the service mesh and OpenShift included). Fails only when a file
// cannot be read.
Result<std::vector<Finding>> FindProblems(const ValidateOptions& options, const Services& services);

// Prints the findings on standard output; fails silently with
// kFindingsFound when there are any, and with kCannotValidate (and the
// usual error line) when the files cannot be read.
inline constexpr int kFindingsFound = 1;
inline constexpr int kCannotValidate = 2;
Status Validate(const ValidateOptions& options, const Services& services);

Status Init(const InitOptions& options, const Services& services);
Status Apply(const ApplyOptions& options, const Services& services);
Status Delete(const DeleteOptions& options, const Services& services);
// As kubectl diff: succeeds when nothing would change; fails silently with
// kChangesFound when something would, and with kubectl's exit status (2 or
// more) when kubectl fails so.
inline constexpr int kChangesFound = 1;
Status Diff(const DiffOptions& options, const Services& services);
// With options.output "json", every component is checked (up to the first
// whose state cannot be read) or every pod of the report listed, and the
// document is printed whether or not everything is ready; the status is the
// verdict all the same.
Status CheckReady(const CheckReadyOptions& options, const Services& services);
// CheckReady again and again until everything is ready or options.wait is
// over, saying on standard error what it waits for each time that changes;
// with options.output "json", the document of the last complete check.
Status WaitUntilReady(const CheckReadyOptions& options, const Services& services, const Clock& clock);
Status DiagnosticApply(const DiagnosticOptions& options, const Services& services);
// Never prints the rendered set.
Status DiagnosticDelete(const DiagnosticOptions& options, const Services& services);
Status Encode(const EncodeOptions& options, const Services& services);

}  // namespace zorvan::operations

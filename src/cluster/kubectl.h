#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cluster/connection.h"
#include "cluster/prune.h"
#include "result/result.h"

namespace zorvan::cluster {

// Pipes a manifest stream into `kubectl apply`, echoing kubectl's output
// lines to standard error. A dry run is passed on as "--dry-run=client" or
// "--dry-run=server", whichever kubectl makes of the value (no argument for
// "", "none" or "false"); with printYaml the manifest is first written to
// standard output; without validate "--validate=false" is passed.
Status KubectlApply(const Connection& connection, std::string_view manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity);

// As KubectlApply, as a server-side apply that takes over conflicting fields,
// in a server-side dry run too; a client-side dry run is a plain apply.
Status KubectlApplyForceServerSide(const Connection& connection, std::string_view manifest,
                                   std::string_view dryRun, bool printYaml, bool validate, int verbosity);

// Pipes a manifest stream into `kubectl delete --ignore-not-found`.
Status KubectlDelete(const Connection& connection, std::string_view manifest, std::string_view dryRun,
                     bool printYaml, int verbosity);

// A manifest stream held in pieces, printed and piped in order without
// being joined first.
using ManifestPieces = std::span<const std::string_view>;
Status KubectlApply(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity);
Status KubectlDelete(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                     bool printYaml, int verbosity);

// As KubectlApply, kubectl then removing what it applied before under the
// selector and no longer receives (PruneFlags). kubectl applies only the
// documents that the selector matches.
Status KubectlApply(const Connection& connection, ManifestPieces manifest, std::string_view dryRun,
                    bool printYaml, bool validate, int verbosity, const PruneArguments& prune);

// Exit status of a diff that failed, as kubectl's own.
inline constexpr int kDiffFailed = 2;

// Pipes a manifest stream into `kubectl diff`, passing kubectl's output (the
// differences) on to standard output and echoing its error stream to
// standard error. True when something would change. A failure carries
// kubectl's exit status when it is above 1, kDiffFailed otherwise.
Result<bool> KubectlDiff(const Connection& connection, ManifestPieces manifest, bool printYaml,
                         int verbosity);
// The same, showing as removed what KubectlApply with `prune` would prune.
Result<bool> KubectlDiff(const Connection& connection, ManifestPieces manifest, bool printYaml, int verbosity,
                         const PruneArguments& prune);

// Pipes a manifest stream into `oc` with the given leading arguments ("apply"
// or "delete"). Objects that are already gone do not fail a delete.
Status OCExec(const Connection& connection, const std::vector<std::string>& args, std::string_view manifest,
              std::string_view dryRun, bool printYaml);

struct KubectlOutput {
  std::string output;  // what kubectl wrote on its standard output
  Status status;       // on failure: "<exit failure>: <kubectl's error-stream text>"
  std::string reason;  // on failure: kubectl's reason on one line, or the failure
};

// Runs `kubectl <verb> <args...>` as a query, bounded as the connection says,
// and collects its output without echoing it.
KubectlOutput KubectlExecWithReturn(const Connection& connection, std::string_view verb,
                                    const std::vector<std::string>& args);

// Runs `kubectl wait` with one argument per pair ("name=value", or the name
// alone for an empty value), its output going to standard error. A
// client-side dry run starts nothing.
Status KubectlWait(const Connection& connection,
                   const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view dryRun);

// True for the dry-run values that kubectl takes as a client-side dry run:
// "client" and the spellings of true.
bool IsClientDryRun(std::string_view dryRun);

// The dry run that kubectl makes of a --dry-run value: "" (none), "client" or
// "server". Fails for a value that kubectl refuses.
Result<std::string_view> DryRunMode(std::string_view dryRun);

}  // namespace zorvan::cluster

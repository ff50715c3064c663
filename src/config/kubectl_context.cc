/*
 * Runs `kubectl config current-context` and returns its output without surrounding white space, or
 * empty text when `outcome` is set.
 */
#include "config/kubectl_context.h"

#include <string_view>

#include "cluster/process.h"
#include "gotext/unicode.h"

namespace zorvan::config {
std::string KubectlCurrentContext() {
  const cluster::CombinedRun run = cluster::RunCapturingCombined({"kubectl", "config", "current-context"});
  if (run.outcome) return "";
  return std::string(gotext::TrimSpace(run.text));
}

}  // namespace zorvan::config

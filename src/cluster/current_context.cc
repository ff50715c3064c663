#include "cluster/current_context.h"

#include <string_view>

#include "cluster/process.h"
#include "gotext/unicode.h"

namespace zorvan::cluster {

std::string KubectlCurrentContext() {
  const CombinedRun run = RunCapturingCombined({"kubectl", "config", "current-context"});
  if (run.outcome) return "";
  return std::string(gotext::TrimSpace(run.text));
}

}  // namespace zorvan::cluster

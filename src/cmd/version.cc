#include "cmd/build_stamps.h"
#include "cmd/commands.h"
#include "log/output.h"

namespace zorvan::cmd {
namespace {

#define ZORVAN_STRINGIFY_(x) #x
#define ZORVAN_STRINGIFY(x) ZORVAN_STRINGIFY_(x)
#if defined(__clang__)
constexpr const char* kToolchainLabel = "Clang Version";
constexpr const char* kToolchainVersion = ZORVAN_STRINGIFY(__clang_major__) "." ZORVAN_STRINGIFY(
    __clang_minor__) "." ZORVAN_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
constexpr const char* kToolchainLabel = "GCC Version";
constexpr const char* kToolchainVersion =
    ZORVAN_STRINGIFY(__GNUC__) "." ZORVAN_STRINGIFY(__GNUC_MINOR__) "." ZORVAN_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
constexpr const char* kToolchainLabel = "Compiler Version";
constexpr const char* kToolchainVersion = "unknown";
#endif

}  // namespace

Status RunVersion(Command&, const std::vector<std::string>&) {
  std::string lines;
  lines += std::string("Version: ") + VersionLabel + "\n";
  lines += std::string("Commit: ") + Commit + "\n";
  lines += std::string("Build ID: ") + BuildID + "\n";
  lines += std::string("Build Time: ") + BuildTime + "\n";
  lines += std::string(kToolchainLabel) + ": " + kToolchainVersion + "\n";
  return log::PrintStdout(lines);
}

}  // namespace zorvan::cmd

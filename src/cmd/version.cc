/*
 * Prints the build stamps and the compiler's name and version, as labelled lines or as one JSON
 * object. RunVersion checks the requested format before anything is written, then builds the whole
 * text and returns the status of printing it.
 */
#include <string>
#include <utility>

#include "cmd/build_stamps.h"
#include "cmd/commands.h"
#include "log/output.h"
#include "operations/steps.h"
#include "text/json_string.h"

namespace zorvan::cmd {
namespace {

// Two levels are needed because # does not expand its argument: the outer macro expands it first,
// so a __GNUC__ of 13 becomes "13" rather than "__GNUC__".
#define ZORVAN_STRINGIFY_(x) #x
#define ZORVAN_STRINGIFY(x) ZORVAN_STRINGIFY_(x)
#if defined(__clang__)
// Clang defines __GNUC__ too, so its test has to come before GCC's.
constexpr const char* kToolchain = "Clang";
constexpr const char* kToolchainVersion = ZORVAN_STRINGIFY(__clang_major__) "." ZORVAN_STRINGIFY(
    __clang_minor__) "." ZORVAN_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
constexpr const char* kToolchain = "GCC";
constexpr const char* kToolchainVersion =
    ZORVAN_STRINGIFY(__GNUC__) "." ZORVAN_STRINGIFY(__GNUC_MINOR__) "." ZORVAN_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
constexpr const char* kToolchain = "Compiler";
constexpr const char* kToolchainVersion = "unknown";
#endif

std::string VersionLines() {
  std::string lines;
  lines += std::string("Version: ") + VersionLabel + "\n";
  lines += std::string("Commit: ") + Commit + "\n";
  lines += std::string("Build ID: ") + BuildID + "\n";
  lines += std::string("Build Time: ") + BuildTime + "\n";
  lines += std::string(kToolchain) + " Version: " + kToolchainVersion + "\n";
  return lines;
}

std::string VersionDocument() {
  std::string out = "{";
  const std::pair<const char*, const char*> members[] = {
      {"version", VersionLabel}, {"commit", Commit},       {"buildId", BuildID},
      {"buildTime", BuildTime},  {"compiler", kToolchain}, {"compilerVersion", kToolchainVersion},
  };
  for (const auto& [name, value] : members) {
    // A size of 1 means only the opening brace is there, so the first member gets no comma.
    out += out.size() == 1 ? "\n  \"" : ",\n  \"";
    out += name;
    out += "\": ";
    text::AppendJsonString(out, value);
  }
  return out + "\n}\n";
}

}  // namespace

Status RunVersion(const BoundFlags& flags) {
  const std::string& output = flags.version.output;
  if (Status valid = operations::CheckOutputFormat(output); !valid) return valid;
  // Every accepted format other than "json" gets the labelled lines.
  return log::PrintStdout(output == "json" ? VersionDocument() : VersionLines());
}

}  // namespace zorvan::cmd

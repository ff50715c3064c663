/*
 * Holds the help texts of the command-line flags as compile-time constants, together with a lookup
 * that finds a text by flag name. Keeping them in one place lets a flag's declaration and an error
 * about that flag use the same words.
 */
#pragma once

#include <string_view>

namespace zorvan::cmd::flagtext {

// Help texts of the flags; a failed read of a flag names its text too.
inline constexpr std::string_view kPrintYaml = "print the yaml configuration to std out";
inline constexpr std::string_view kFileOverrideConfig =
    "file to load overrides yaml output (./overrides.yaml is default)";
inline constexpr std::string_view kVerbose =
    "print verbose logs to std err (Deprecated: please use --v=<int> similar to kubectl -v=<int>)";
inline constexpr std::string_view kV =
    "print verbose logs to std err. Note: it is the same as kubectl -v=<int> option";
// The back quotes have an effect: FlagSet::Usages takes the quoted word as the name of the value,
// so a flag with this text is listed with "virtualhosts" after its name, and the quotes vanish
// from the text.
inline constexpr std::string_view kSettings =
    "settings for components. Currently only `virtualhosts` for runtime is supported";
inline constexpr std::string_view kDryRun = "--dry-run=true/false (pre 1.18.x kubectl) or none/client/server";
// Adjacent literals are joined without a separator, so the space at the end of the first one must
// stay.
inline constexpr std::string_view kOrg =
    "This flag will apply configuration to org scope components like zorvan-connect-agent, zorvan-zezu and "
    "zorvan-watcher";
// The first literal ends in a space here too, or "like" would run into the name after it.
inline constexpr std::string_view kEnv =
    "Zorvan environment name. This flag will apply configuration to env scope components like "
    "zorvan-runtime, zorvan-synchronizer and zorvan-ridu";
inline constexpr std::string_view kAllEnvs =
    "all environments under the given org from the override config file";
inline constexpr std::string_view kDatastore = "apply configuration for cassandra";
inline constexpr std::string_view kTelemetry =
    "apply configuration for telemetry components like zorvan-logger and zorvan-metrics";
inline constexpr std::string_view kRedis = "apply configuration for redis components";
inline constexpr std::string_view kRestore = "This flag will restore the data from a backup snapshot";
inline constexpr std::string_view kAll = "deletes all the Zorvan components including Zorvan operators.";
inline constexpr std::string_view kFormat = "currently, junit is the only supported format";

// The help text of a flag by its name; empty for names never declared.
std::string_view ForName(std::string_view name);

}  // namespace zorvan::cmd::flagtext

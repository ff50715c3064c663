/*
 * Finds problems in the default values and the overrides by decoding both files and then rendering
 * template sets from their merge against an offline cluster client. Both stages add to one list of
 * findings, and errors that arrive as text are taken apart to recover the file, line and column.
 * Rendering is skipped when either file failed to decode. Validate prints the list as text or JSON
 * and turns a non-empty one into a silent error.
 */
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/decode.h"
#include "config/file_system.h"
#include "config/load.h"
#include "config/merge.h"
#include "log/output.h"
#include "operations/offline_cluster_client.h"
#include "operations/operations.h"
#include "operations/steps.h"
#include "render/template_sets.h"
#include "text/json_string.h"

namespace zorvan::operations {
namespace {

// Stops at the first character that is not a digit, so "12x" gives 12. Text that begins with none,
// or a number too large for 32 bits, leaves the 0.
uint32_t Number(std::string_view text) {
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The column where the text of a line begins, for messages that name only
// the line.
uint32_t FirstColumn(std::string_view text, uint32_t line) {
  size_t at = 0;
  for (uint32_t n = 1; n < line && at != std::string_view::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos) return 1;
  const size_t first = text.find_first_not_of(" \t", at);
  return first == std::string_view::npos ? 1 : static_cast<uint32_t>(first - at + 1);
}

// "line N: message" parts of the reader's messages, each at its line.
void AddDecodeFindings(const std::string& file, std::string_view text, std::string_view message,
                       std::vector<Finding>& findings) {
  constexpr std::string_view kUnmarshal = "yaml: unmarshal errors:";
  std::vector<std::string_view> parts;
  if (message.starts_with(kUnmarshal)) {
    message.remove_prefix(kUnmarshal.size());
    while (!message.empty()) {
      const size_t start = message.find_first_not_of("\n ");
      if (start == std::string_view::npos) break;
      // The last part may have no newline after it; find then gives npos, and min cuts that back
      // to the end of the message.
      const size_t end = std::min(message.find('\n', start), message.size());
      parts.push_back(message.substr(start, end - start));
      message.remove_prefix(end);
    }
  } else {
    if (message.starts_with("yaml: ")) message.remove_prefix(6);
    parts.push_back(message);
  }
  for (std::string_view part : parts) {
    Finding finding{file, 1, 1, std::string(part)};
    if (part.starts_with("line ")) {
      const size_t colon = part.find(": ");
      if (colon != std::string_view::npos) {
        finding.line = Number(part.substr(5, colon - 5));
        finding.column = FirstColumn(text, finding.line);
        finding.message = std::string(part.substr(colon + 2));
      }
    }
    findings.push_back(std::move(finding));
  }
}

// Reads and decodes one file, noting what is wrong with it; the record is
// usable when no value was of the wrong type.
Result<bool> DecodeFile(const std::string& path, config::Config& record, std::vector<Finding>& findings) {
  Result<std::string> text = config::ReadInputFile(path);
  if (!text) return text.error().Wrap("unable to read file: ");
  std::vector<config::UnknownKey> unknown;
  Result<config::Config> decoded = config::DecodeConfig(*text, &unknown);
  for (const config::UnknownKey& key : unknown)
    findings.push_back({path, key.line, key.column, key.Message()});
  if (!decoded) {
    AddDecodeFindings(path, *text, decoded.error().message(), findings);
    // False means that decoding failed, with findings added and record left alone; an error is
    // kept for a file that could not be read.
    return false;
  }
  record = std::move(*decoded);
  return true;
}

// "unable to build k8s yaml config: unable to render template PATH: template:
// NAME:LINE:COLUMN: executing ... : error calling F: MESSAGE" at PATH.
Finding RenderFinding(std::string_view message) {
  constexpr std::string_view kTemplate = "unable to render template ";
  // Starts as the whole message at 1:1 with no file. Each step below that succeeds narrows it, so
  // an early return gives the best found so far.
  Finding finding{"", 1, 1, std::string(message)};
  const size_t named = message.find(kTemplate);
  if (named == std::string_view::npos) return finding;
  std::string_view rest = message.substr(named + kTemplate.size());
  const size_t path_end = rest.find(": ");
  if (path_end == std::string_view::npos) return finding;
  finding.file = std::string(rest.substr(0, path_end));
  rest.remove_prefix(path_end + 2);
  finding.message = std::string(rest);
  constexpr std::string_view kEngine = "template: ";
  if (!rest.starts_with(kEngine)) return finding;
  rest.remove_prefix(kEngine.size());
  // NAME:LINE:COLUMN: or NAME:LINE:
  const size_t first = rest.find(':');
  const size_t second = first == std::string_view::npos ? first : rest.find(':', first + 1);
  if (second == std::string_view::npos) return finding;
  finding.line = Number(rest.substr(first + 1, second - first - 1));
  size_t end = second;
  const size_t third = rest.find(':', second + 1);
  // Without a column the third colon belongs to the message, as in "NAME:12: unexpected: TEXT", so
  // only digits are taken. The length check is needed because an empty piece would pass the digit
  // search.
  if (third != std::string_view::npos && third > second + 1 &&
      rest.substr(second + 1, third - second - 1).find_first_not_of("0123456789") == std::string_view::npos) {
    finding.column = Number(rest.substr(second + 1, third - second - 1));
    end = third;
  }
  rest.remove_prefix(end + 1);
  if (rest.starts_with(" ")) rest.remove_prefix(1);
  const size_t calling = rest.find("error calling ");
  // Dropping what stands before "error calling " removes text that differs between templates,
  // which lets RenderEverything recognise the same failure in another one.
  finding.message = std::string(calling == std::string_view::npos ? rest : rest.substr(calling));
  return finding;
}

// Every template set that some command renders, with the facts that put
// the most templates in.
void RenderEverything(const config::Config& merged, const Services& services,
                      std::vector<Finding>& findings) {
  OfflineClusterClient cluster(StatedCluster{false, /*orlanInstalled=*/true, {}});
  const render::ClusterAccess stated{&cluster};
  const std::string& base = services.baseDirectory;
  const auto note = [&](const auto& rendered) {
    if (rendered) return;
    Finding finding = RenderFinding(rendered.error().message());
    // One bad value fails several sets alike; the first place says enough.
    for (const Finding& earlier : findings) {
      // Only messages are compared, not places, and the list already holds what decoding found.
      if (earlier.message == finding.message) return;
    }
    findings.push_back(std::move(finding));
  };
  note(render::GetVelmInitYaml({"init", "peerauthentication"}, {}, merged, base, stated));
  note(render::GetPreInitYaml({"init", "peerauthentication"}, merged, base, stated));
  note(render::GetOpenShiftYaml(merged, base, stated));
  note(render::GetInitYaml({}, {}, merged, base, stated));
  config::Config components = merged;
  note(render::GetComponentsManifest({}, components, base, stated));
  note(render::GetDiagnosticYaml(merged, base, stated));
}

}  // namespace

Result<std::vector<Finding>> FindProblems(const ValidateOptions& options, const Services& services) {
  std::string defaultsPath = services.baseDirectory.empty() ? "" : services.baseDirectory + "/";
  defaultsPath += "config/values.yaml";
  std::vector<Finding> findings;
  config::Config defaults;
  Result<bool> defaultsDecoded = DecodeFile(defaultsPath, defaults, findings);
  if (!defaultsDecoded) return defaultsDecoded.error().Wrap("unable to load default config values: ");
  config::Config overrides;
  Result<bool> overridesDecoded = DecodeFile(options.overridesPath, overrides, findings);
  if (!overridesDecoded) return overridesDecoded.error();
  // Tested only after both files were decoded, so one run reports the problems of both. A file
  // that failed left its record without its values, and rendering from that would report errors
  // the file does not have.
  if (!*defaultsDecoded || !*overridesDecoded) return findings;
  if (defaults.K8sCluster.Name.empty()) defaults.K8sCluster.Name = services.cluster.connection().context;
  config::MergeInto(defaults, std::move(overrides));
  config::SetFixedValues(defaults);
  RenderEverything(defaults, services, findings);
  return findings;
}

Status Validate(const ValidateOptions& options, const Services& services) {
  if (Status valid = CheckOutputFormat(options.output); !valid) return valid;
  Result<std::vector<Finding>> found = FindProblems(options, services);
  if (!found) return found.error();
  std::string out;
  if (options.output == "json") {
    out += "[";
    for (const Finding& finding : *found) {
      // A size of 1 means only the "[" is there, so the first finding takes no comma. With no
      // findings the result is "[]".
      out += out.size() == 1 ? "\n  {\"file\": " : ",\n  {\"file\": ";
      text::AppendJsonString(out, finding.file);
      out += ", \"line\": " + std::to_string(finding.line) +
             ", \"column\": " + std::to_string(finding.column) + ", \"message\": ";
      text::AppendJsonString(out, finding.message);
      out += "}";
    }
    out += found->empty() ? "]\n" : "\n]\n";
  } else {
    for (const Finding& finding : *found) {
      out += finding.file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
             finding.message + "\n";
    }
  }
  // The findings must be out before the silent error below is returned; if printing fails, that
  // failure is returned instead.
  if (Status printed = log::PrintStdout(out); !printed) return printed;
  if (!found->empty()) return Error::Silent(kFindingsFound);
  return Ok();
}

}  // namespace zorvan::operations

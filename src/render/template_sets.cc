/*
 * Turns the installer's template directories into manifest text. Each getter chooses a directory
 * with include and exclude lists and goes through BuildSetManifest, which returns the output in
 * pieces; the getters that return a string then have Joined flatten them. For components,
 * ComponentLists translates the selection into lists, and rendering and certificate counting both
 * use it so that they agree on the templates.
 */
#include "render/template_sets.h"

#include <algorithm>

#include "render/certificate_calls.h"
#include "render/render_pipeline.h"
#include "render/template_files.h"
#include "text/quote.h"

namespace zorvan::render {
namespace {

constexpr std::string_view kOperatorsDirectory = "plugins/zorvan-operators";
constexpr std::string_view kIstiodDirectory = "plugins/istiod";
// Shared by GetVelmInitYaml and the component functions, so only their lists separate what they
// render.
constexpr std::string_view kComponentsDirectory = "templates";
constexpr std::string_view kOpenShiftDirectory = "plugins/open-shift";
constexpr std::string_view kDiagnosticDirectory = "plugins/diagnostic";

// Every set passes through here, so build failures carry the same prefix, and Wrap keeps the exit
// status of the cause.
Result<text_template::Output> BuildSetManifest(std::string_view directory,
                                               const std::vector<std::string>& include,
                                               const std::vector<std::string>& exclude,
                                               const config::Config& config, std::string_view base_directory,
                                               const ClusterAccess& access) {
  Result<text_template::Output> stream =
      BuildManifest(directory, include, exclude, config, base_directory, access);
  if (!stream) return stream.error().Wrap("unable to build k8s yaml config: ");
  return stream;
}

// Takes the result of a build directly, so callers need no check of their own: a failure passes
// through unchanged. On success the whole text is held in one string.
Result<std::string> Joined(Result<text_template::Output> manifest) {
  if (!manifest) return manifest.error();
  std::string stream;
  manifest->AppendTo(stream);
  return stream;
}

Result<std::string> BuildSet(std::string_view directory, const std::vector<std::string>& include,
                             const std::vector<std::string>& exclude, const config::Config& config,
                             std::string_view base_directory, const ClusterAccess& access) {
  return Joined(BuildSetManifest(directory, include, exclude, config, base_directory, access));
}

// Whether the text's first line that is neither blank nor a comment is a
// document separator.
bool BeginsWithSeparator(std::string_view text) {
  while (!text.empty()) {
    // Without a line feed find gives npos, the largest size_t, so the minimum is the rest of the
    // text.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Steps past the line feed; the clamp keeps the last, unterminated line from removing more
    // than is left.
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') continue;
    // The marker counts only in the first column; an indented "---" is content.
    if (first != 0 || !line.starts_with("---")) return false;
    // "---" alone or followed by blank space, as in "--- # note", is a separator, while "----" is
    // not. The size test comes first so that line[3] exists when it is read.
    return line.size() == 3 || line[3] == ' ' || line[3] == '\t' || line[3] == '\r';
  }
  return false;
}

// Only white space counts as empty here; a stream holding nothing but comments still counts as
// having documents.
bool HasDocuments(std::string_view stream) {
  return stream.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

std::string JoinManifestStreams(std::string first, std::string_view second) {
  // "a: 1\n" and "b: 2\n" become "a: 1\n---\nb: 2\n". No line feed is added before the marker, so
  // first has to end with one for the marker to stand on its own line.
  if (HasDocuments(first) && HasDocuments(second) && !BeginsWithSeparator(second)) first += "---\n";
  first += second;
  return first;
}

Result<std::string> GetPreInitYaml(const std::vector<std::string>& include, const config::Config& config,
                                   std::string_view base_directory, const ClusterAccess& access) {
  // The same directory as the first half of GetInitYaml, but with nothing excluded.
  return BuildSet(kOperatorsDirectory, include, {}, config, base_directory, access);
}

Result<std::string> GetInitYaml(const std::vector<std::string>& include,
                                const std::vector<std::string>& exclude, const config::Config& config,
                                std::string_view base_directory, const ClusterAccess& access) {
  Result<std::string> operators =
      BuildSet(kOperatorsDirectory, include, exclude, config, base_directory, access);
  // A failure in either set returns its error alone, never a partial stream.
  if (!operators) return operators;
  Result<std::string> istiod = BuildSet(kIstiodDirectory, include, exclude, config, base_directory, access);
  if (!istiod) return istiod;
  return JoinManifestStreams(std::move(*operators), *istiod);
}

Result<std::string> GetVelmInitYaml(const std::vector<std::string>& include,
                                    const std::vector<std::string>& exclude, const config::Config& config,
                                    std::string_view base_directory, const ClusterAccess& access) {
  return BuildSet(kComponentsDirectory, include, exclude, config, base_directory, access);
}

const std::vector<std::string>& SettingsGroups() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> groups = {"virtualhosts"};
  return groups;
}

Status CheckSettingsGroup(std::string_view settings) {
  const std::vector<std::string>& groups = SettingsGroups();
  if (settings.empty() || std::find(groups.begin(), groups.end(), settings) != groups.end()) return Ok();
  std::string accepted;
  for (size_t i = 0; i < groups.size(); ++i) {
    // The last name is joined with "or", earlier ones with commas: three groups would read "a",
    // "b" or "c", and a single group stands alone.
    if (i > 0) accepted += i + 1 == groups.size() ? " or " : ", ";
    accepted += text::Quote(groups[i]);
  }
  return Error("invalid settings value " + text::Quote(settings) + ": must be " + accepted);
}

namespace {

struct FileLists {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
};

// A settings group replaces everything else, default exclusions included. Otherwise the switches
// add up: org with redis includes "zorvan-organization" and "zorvan-redis". With no switch on,
// include stays empty, which admits every path that is not excluded.
FileLists ComponentLists(const ComponentSelection& selection) {
  if (!selection.settings.empty()) return {{selection.settings}, {}};
  FileLists lists{{}, {"init", "peerauthentication"}};
  // Environments take precedence over org, which is ignored when both are set. One named
  // environment selects the same templates as all of them; the narrowing to one happens in the
  // config.
  if (selection.allEnvs || !selection.env.empty()) {
    lists.include.emplace_back("zorvan-environments");
  } else if (selection.org) {
    lists.include.emplace_back("zorvan-organization");
  }
  if (selection.datastore) lists.include.emplace_back("zorvan-datastore");
  if (selection.telemetry) lists.include.emplace_back("zorvan-telemetries");
  if (selection.redis) lists.include.emplace_back("zorvan-redis");
  return lists;
}

}  // namespace

Result<text_template::Output> GetComponentsManifest(const ComponentSelection& selection,
                                                    config::Config& config, std::string_view base_directory,
                                                    const ClusterAccess& access) {
  const FileLists lists = ComponentLists(selection);
  const std::string_view env_name = selection.env;
  // Uses the same precedence as ComponentLists: a settings group or allEnvs leaves the config
  // untouched even when env is set.
  if (selection.settings.empty() && !selection.allEnvs && !env_name.empty()) {
    auto& environments = config.Environments;
    auto found =
        std::find_if(environments.begin(), environments.end(),
                     [&](const config::Environment& environment) { return environment.Name == env_name; });
    // Returns before anything is changed, so an unknown name leaves the config whole.
    if (found == environments.end()) return Error(std::string(env_name) + " env is not part of the setup");
    // Moved out first, because clear() destroys the element that found points to. The narrowing
    // outlasts this call, even if the build then fails, so a later call with the same config can
    // find only this environment.
    config::Environment chosen = std::move(*found);
    environments.clear();
    environments.push_back(std::move(chosen));
  }
  return BuildSetManifest(kComponentsDirectory, lists.include, lists.exclude, config, base_directory, access);
}

// Works from file paths and takes no config, so one named environment gives the same count as
// allEnvs.
size_t ComponentCertificateCalls(const ComponentSelection& selection, std::string_view base_directory,
                                 bool keepCertificates) {
  Result<std::vector<std::string>> paths = getTemplateFiles(kComponentsDirectory, base_directory);
  // A directory that cannot be listed counts as 0 calls, and its error is dropped.
  if (!paths) return 0;
  const FileLists lists = ComponentLists(selection);
  std::erase_if(*paths,
                [&](const std::string& path) { return !shouldRender(path, lists.include, lists.exclude); });
  return CountCertificateCalls(*paths, base_directory, !keepCertificates);
}

Result<std::string> GetComponentsYaml(const ComponentSelection& selection, config::Config& config,
                                      std::string_view base_directory, const ClusterAccess& access) {
  // Narrows the caller's config just as GetComponentsManifest does.
  return Joined(GetComponentsManifest(selection, config, base_directory, access));
}

Result<std::string> GetOpenShiftYaml(const config::Config& config, std::string_view base_directory,
                                     const ClusterAccess& access) {
  // With both lists empty, no name is required and none is excluded.
  return BuildSet(kOpenShiftDirectory, {}, {}, config, base_directory, access);
}

Result<std::string> GetDiagnosticYaml(const config::Config& config, std::string_view base_directory,
                                      const ClusterAccess& access) {
  return Joined(GetDiagnosticManifest(config, base_directory, access));
}

Result<text_template::Output> GetDiagnosticManifest(const config::Config& config,
                                                    std::string_view base_directory,
                                                    const ClusterAccess& access) {
  return BuildSetManifest(kDiagnosticDirectory, {}, {}, config, base_directory, access);
}

}  // namespace zorvan::render

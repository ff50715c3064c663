#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "render/cluster_reads.h"
#include "result/result.h"
#include "template/output.h"

namespace zorvan::render {

// The manifest streams of the installer's template sets. Each takes an
// optional base directory under which the template directories are found
// (the working directory when empty).

Result<std::string> GetPreInitYaml(const std::vector<std::string>& include, const config::Config& config,
                                   std::string_view base_directory = {}, const ClusterAccess& access = {});

// Operators, then istiod, with the same lists.
Result<std::string> GetInitYaml(const std::vector<std::string>& include,
                                const std::vector<std::string>& exclude, const config::Config& config,
                                std::string_view base_directory = {}, const ClusterAccess& access = {});

Result<std::string> GetVelmInitYaml(const std::vector<std::string>& include,
                                    const std::vector<std::string>& exclude, const config::Config& config,
                                    std::string_view base_directory = {}, const ClusterAccess& access = {});

// Which runtime components apply and delete work on: the settings group
// when one is named, else the switches decide (everything when none is on).
struct ComponentSelection {
  bool org = false;
  std::string env;
  bool allEnvs = false;
  bool datastore = false;
  bool telemetry = false;
  bool redis = false;
  std::string settings;
};

// The settings groups that a selection may name; each selects the templates
// whose paths contain its name.
const std::vector<std::string>& SettingsGroups();

// Fails, naming the groups, for a settings value that is not one of them;
// an empty value names none and passes.
Status CheckSettingsGroup(std::string_view settings);

// The chosen components. With an environment named (and not allEnvs),
// config.Environments is narrowed in place to that environment.
Result<std::string> GetComponentsYaml(const ComponentSelection& selection, config::Config& config,
                                      std::string_view base_directory = {}, const ClusterAccess& access = {});

Result<std::string> GetOpenShiftYaml(const config::Config& config, std::string_view base_directory = {},
                                     const ClusterAccess& access = {});

Result<std::string> GetDiagnosticYaml(const config::Config& config, std::string_view base_directory = {},
                                      const ClusterAccess& access = {});
// The same in pieces: the collector's manifest may be large.
Result<text_template::Output> GetDiagnosticManifest(const config::Config& config,
                                                    std::string_view base_directory = {},
                                                    const ClusterAccess& access = {});

// Two manifest streams as one. A separator line is put between them when the
// first holds documents and the second does not begin with one of its own,
// so the last document of one and the first of the other never merge.
// The components in pieces, for apply and delete to write without joining
// them first: it may be far larger than anything else held.
Result<text_template::Output> GetComponentsManifest(const ComponentSelection& selection,
                                                    config::Config& config,
                                                    std::string_view base_directory = {},
                                                    const ClusterAccess& access = {});

// How many certificate function calls that make a key the chosen
// components' templates are seen to make, before rendering them with
// ClusterAccess::keepCertificates as given (see CountCertificateCalls).
size_t ComponentCertificateCalls(const ComponentSelection& selection, std::string_view base_directory = {},
                                 bool keepCertificates = false);

std::string JoinManifestStreams(std::string first, std::string_view second);

}  // namespace zorvan::render

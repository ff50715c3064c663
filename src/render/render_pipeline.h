#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "render/cluster_reads.h"
#include "result/result.h"
#include "template/output.h"

namespace zorvan::render {

// Renders the selected template files of directory against config and joins
// them into one manifest stream: documents separated by "\n---\n", ending in
// one "\n". Template directories are found under base_directory, or the
// working directory when it is empty; paths in messages stay relative.
Result<std::string> BuildK8SYaml(std::string_view directory, const std::vector<std::string>& include,
                                 const std::vector<std::string>& exclude, const config::Config& config,
                                 std::string_view base_directory = {}, const ClusterAccess& access = {});

// The same stream in pieces, to be written without being joined first.
Result<text_template::Output> BuildManifest(std::string_view directory,
                                            const std::vector<std::string>& include,
                                            const std::vector<std::string>& exclude,
                                            const config::Config& config,
                                            std::string_view base_directory = {},
                                            const ClusterAccess& access = {});

// Parses the template file at path and appends its output for config to out.
Status renderTemplate(std::string& out, std::string_view path, const config::Config& config,
                      std::string_view base_directory = {}, const ClusterAccess& access = {});

}  // namespace zorvan::render

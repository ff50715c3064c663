#pragma once

#include <functional>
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

// One template file rendered on its own: its output, or why it could not be
// rendered ("unable to render template PATH: ..." as BuildManifest says).
struct RenderedFile {
  std::string path;
  Status rendered;
  text_template::Output output;
};

// Renders each selected file of directory on its own, going on past those
// that fail, and hands each to `visit` as soon as it is rendered, for a
// caller that reports every failure and object. Fails only when the
// directory cannot be listed.
Status RenderEachFile(std::string_view directory, const std::vector<std::string>& include,
                      const std::vector<std::string>& exclude, const config::Config& config,
                      std::string_view base_directory, const ClusterAccess& access,
                      const std::function<void(const RenderedFile&)>& visit);

// Parses the template file at path and appends its output for config to out.
Status renderTemplate(std::string& out, std::string_view path, const config::Config& config,
                      std::string_view base_directory = {}, const ClusterAccess& access = {});

}  // namespace zorvan::render

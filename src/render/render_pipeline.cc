/*
 * Turns a set of template files into one manifest stream. BuildManifest lists the files, drops
 * those that shouldRender rejects, and has RenderInto read, parse and execute the rest in turn
 * into a shared Output. BuildK8SYaml then joins that Output into a string, while renderTemplate
 * handles a single file and adds no closing line feed. The first failure ends the run.
 */
#include "render/render_pipeline.h"

#include "config/file_system.h"
#include "log/logger.h"
#include "render/config_values.h"
#include "render/function_table.h"
#include "render/template_files.h"
#include "template/template.h"

namespace zorvan::render {
namespace {

// Starts with a line feed so that a file without one still ends its last line. A file that has its
// own leaves a blank line before the "---".
constexpr std::string_view kSeparator = "\n---\n";

// Names the template in parse and execution errors, as in "b.yaml:1"; BuildManifest puts the
// longer path in front.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Status RenderInto(text_template::Output& out, std::string_view path, const config::Config& config,
                  std::string_view base_directory, const ClusterAccess& access) {
  // A fresh table per file: functions may keep nothing from one file to the next.
  const text_template::FuncMap functions = BuildFunctionTable(access);
  // The file's text stays where it was read: the parsed template and the
  // output refer to it.
  Result<config::FileText> text = config::ReadLargeFile(ResolvePath(path, base_directory));
  if (!text) return text.error();
  auto parsed =
      text_template::Template::ParseShared(std::string(BaseName(path)), text->view(), text->bytes, functions);
  if (!parsed) return Error(parsed.error().message());
  auto executed = parsed->Execute(out, ConfigValue(config));
  if (!executed) return Error(executed.error().message());
  return Ok();
}

}  // namespace

Status renderTemplate(std::string& out, std::string_view path, const config::Config& config,
                      std::string_view base_directory, const ClusterAccess& access) {
  text_template::Output output;
  Status rendered = RenderInto(output, path, config, base_directory, access);
  // Runs before the status is returned, so on failure out may already have gained the output
  // produced up to the error.
  output.AppendTo(out);
  return rendered;
}

Result<text_template::Output> BuildManifest(std::string_view directory,
                                            const std::vector<std::string>& include,
                                            const std::vector<std::string>& exclude,
                                            const config::Config& config, std::string_view base_directory,
                                            const ClusterAccess& access) {
  Result<std::vector<std::string>> paths = getTemplateFiles(directory, base_directory);
  if (!paths) return paths.error().Wrap("unable to load template files: ");
  text_template::Output output;
  bool first = true;
  for (const std::string& path : *paths) {
    // Skipping comes before the separator, so a file left out does not leave an empty document
    // behind.
    if (!shouldRender(path, include, exclude)) continue;
    log::Debug("Processing template file: ", path);
    // A flag is used instead of testing for empty output, because a first file that renders to
    // nothing still counts: "" and "b" give "\n---\nb\n".
    if (!first) output.Append(kSeparator);
    first = false;
    Status rendered = RenderInto(output, path, config, base_directory, access);
    if (!rendered) return rendered.error().Wrap("unable to render template " + path + ": ");
  }
  // Added even when no file was selected, so an empty set gives "\n".
  output.Append('\n');
  return output;
}

Result<std::string> BuildK8SYaml(std::string_view directory, const std::vector<std::string>& include,
                                 const std::vector<std::string>& exclude, const config::Config& config,
                                 std::string_view base_directory, const ClusterAccess& access) {
  Result<text_template::Output> output =
      BuildManifest(directory, include, exclude, config, base_directory, access);
  if (!output) return output.error();
  std::string stream;
  output->AppendTo(stream);
  return stream;
}

}  // namespace zorvan::render

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::render {

// The paths ("DIR/NAME") of the non-directory entries of directory, ordered
// by path without extension, then by whole path. The directory is looked up
// under base_directory when one is given (the working directory otherwise);
// the returned paths stay relative to it.
Result<std::vector<std::string>> getTemplateFiles(std::string_view directory,
                                                  std::string_view base_directory = {});

// Whether path ends in ".yaml", does not end in any excluded name followed by
// ".yaml", and contains one of the included names (or include is empty).
bool shouldRender(std::string_view path, const std::vector<std::string>& include,
                  const std::vector<std::string>& exclude);

// path under base_directory, or path itself when there is none.
std::string ResolvePath(std::string_view path, std::string_view base_directory);

}  // namespace zorvan::render

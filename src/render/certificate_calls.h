#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::render {

// How many calls of the certificate functions the texts of the template
// files at paths name: a guess made before rendering, to start the keys
// early. Files that are not regular, cannot be read or are large count as
// naming none; a name inside a loop counts once, one in a comment counts too.
size_t CountCertificateCalls(const std::vector<std::string>& paths, std::string_view base_directory);

}  // namespace zorvan::render

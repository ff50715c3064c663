#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::render {

// How many calls of the certificate functions that make a key the texts of
// the template files at paths name: a guess made before rendering, to start
// the keys early. The functions that may keep a secret's key count only when
// keepingCallsMake (nothing is kept: no cluster, or rotation asked for);
// otherwise each of them that finds nothing to keep makes its key itself.
// Files that are not regular, cannot be read or are large count as naming
// none; a name inside a loop counts once, one in a comment counts too.
size_t CountCertificateCalls(const std::vector<std::string>& paths, std::string_view base_directory,
                             bool keepingCallsMake);

}  // namespace zorvan::render

#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace zorvan::kube {

// Decodes a multi-document YAML stream the way the cluster client reads
// manifests: every document becomes one JSON value (empty documents are
// skipped), plain scalars are typed by the YAML 1.1 rules (null, booleans
// including yes/no/on/off, integers, floats) and everything else is text.
// A repeated mapping key keeps its last value. A malformed document
// separator, a syntax error or a non-scalar key fails the whole stream, so
// that nothing of a broken stream is applied; the message is the client's
// text after "error parsing STDIN: ".
Result<std::vector<nlohmann::json>> ParseYamlStream(std::string_view text);

// The value of a plain scalar by those rules: null, a boolean, a number or,
// for anything else, the text itself.
nlohmann::json ResolvePlainScalar(std::string_view text);

}  // namespace zorvan::kube

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorvan::cloud {

// The secrets a client has handled (assertions, access tokens), so that texts
// it passes on from a server, such as a token endpoint that echoes the
// request, never carry them.
class SecretRedaction {
 public:
  // Texts shorter than a few characters are not treated as secrets: replacing
  // them would garble the message without hiding anything worth hiding.
  void Add(std::string_view secret);
  std::string Apply(std::string_view text) const;

 private:
  std::vector<std::string> secrets_;
};

}  // namespace zorvan::cloud

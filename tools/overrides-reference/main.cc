// Prints the reference of the overrides file's keys, or with --update FILE
// writes it between the marker lines of FILE (the README).
#include <fstream>
#include <sstream>
#include <string>

#include "config/key_reference.h"
#include "log/output.h"
#include "readme_section.h"

namespace {

int Update(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    zorvan::log::WriteStderr("cannot read " + path + "\n");
    return 1;
  }
  std::stringstream document;
  document << in.rdbuf();
  auto updated =
      zorvan::docs::ReplaceReferenceSection(document.str(), zorvan::config::KeyReferenceMarkdown());
  if (!updated) {
    zorvan::log::WriteStderr(path + ": " + updated.error().message() + "\n");
    return 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << *updated;
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    zorvan::log::WriteStdout(zorvan::config::KeyReferenceMarkdown());
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--update") return Update(argv[2]);
  zorvan::log::WriteStderr("usage: overrides-reference [--update README.md]\n");
  return 2;
}

// Calls answered by rules: every call is recorded in $ZSTUB_DIR/calls (one line: the program
// name and its arguments), saves what it reads from "-f -" in
// $ZSTUB_DIR/input.N, and answers from the rules in $ZSTUB_DIR/rules:
//
//   PREFIX <TAB> TIMES <TAB> STATUS <TAB> STDOUT <TAB> STDERR [<TAB> SLEEP]
//
// The first rule whose PREFIX begins the call line and that has uses left
// answers (TIMES 0: without limit); the cluster-selection and request
// time-out flags that lead a call ("kubectl --context=X --kubeconfig=Y
// --request-timeout=60s get ...") are recorded but not matched, so the same
// rules answer with and without them; "\n", "\r", "\t" and "\\" in the texts are
// escapes. With SLEEP, the call first starts a child of its own that sleeps as long
// (a credential plugin, say) and writes its process id to $ZSTUB_DIR/grandchild, then writes its own
// process id to $ZSTUB_DIR/sleeping, sleeps that many seconds and then writes it to $ZSTUB_DIR/woke. Without
// a matching rule the call succeeds silently.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "stand_in_io.h"

namespace zorvan::test_support {
namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

int ReadCounter(const std::string& path) {
  std::ifstream in(path);
  int value = 0;
  in >> value;
  return value;
}

void WriteCounter(const std::string& path, int value) {
  std::ofstream(path) << value;
}

bool SelectsCluster(std::string_view word) {
  return word.starts_with("--context=") || word.starts_with("--kubeconfig=") ||
         word.starts_with("--request-timeout=");
}

// Writes a text to a file in one step, so that a reader never sees it half
// written.
void Publish(const std::string& path, const std::string& text) {
  std::ofstream(path + ".tmp") << text;
  std::rename((path + ".tmp").c_str(), path.c_str());
}

}  // namespace

int RunByRules(const std::string& dir, const std::string& program, int argc, char** argv) {
  std::string line = program;
  std::string matched = program;
  bool readsInput = false;
  bool leading = true;
  for (int i = 1; i < argc; ++i) {
    line += " ";
    line += argv[i];
    leading = leading && SelectsCluster(argv[i]);
    if (!leading) matched.append(" ").append(argv[i]);
    if (std::string(argv[i]) == "-" && i > 1 && std::string(argv[i - 1]) == "-f") readsInput = true;
  }
  const int call = ReadCounter(dir + "/count") + 1;
  WriteCounter(dir + "/count", call);
  std::ofstream(dir + "/calls", std::ios::app) << line << "\n";
  if (readsInput) {
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::ofstream(dir + "/input." + std::to_string(call), std::ios::binary) << input;
  }

  std::ifstream rules(dir + "/rules");
  std::string rule;
  for (int index = 0; std::getline(rules, rule); ++index) {
    const std::vector<std::string> fields = Split(rule, '\t');
    if (fields.size() < 5 || matched.rfind(fields[0], 0) != 0) continue;
    const int times = std::atoi(fields[1].c_str());
    const std::string usedPath = dir + "/used." + std::to_string(index);
    const int used = ReadCounter(usedPath);
    if (times > 0 && used >= times) continue;
    WriteCounter(usedPath, used + 1);
    if (fields.size() > 5) {
      const auto seconds = static_cast<unsigned>(std::atoi(fields[5].c_str()));
      if (const pid_t grandchild = fork(); grandchild == 0) {
        sleep(seconds);
        _exit(0);
      } else {
        Publish(dir + "/grandchild", std::to_string(grandchild));
      }
      Publish(dir + "/sleeping", std::to_string(getpid()));
      sleep(seconds);
      std::ofstream(dir + "/woke") << getpid();
    }
    std::cout << Unescape(fields[3]) << std::flush;
    std::cerr << Unescape(fields[4]) << std::flush;
    return std::atoi(fields[2].c_str());
  }
  return 0;
}

}  // namespace zorvan::test_support

// A stand-in for the cluster clients, for tests and benchmarks. Installed
// under the names of the real programs (kubectl, oc), it records each call
// and answers it in one of two ways, chosen by the environment:
//
//   ZORVAN_STAND_IN_DIR   plays back a script per call (scripted_calls.cc):
//                         byte-exact streams, large outputs, signals
//   ZSTUB_DIR             answers from rules matched against the command
//                         line (call_rules.cc): whole-command scenarios
#include <cstdlib>
#include <string>

#include "stand_in_io.h"

int main(int argc, char** argv) {
  std::string name = argv[0];
  if (const size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  if (const char* folder = std::getenv("ZORVAN_STAND_IN_DIR")) {
    return zorvan::test_support::RunScripted(folder, name, argc, argv);
  }
  if (const char* folder = std::getenv("ZSTUB_DIR"))
    return zorvan::test_support::RunByRules(folder, name, argc, argv);
  return 124;
}

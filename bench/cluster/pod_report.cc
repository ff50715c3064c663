// The pod readiness report over a large pod list, as a whole program so that
// its time and peak memory can be set beside those of plain programs:
//
//   pod_report write FOLDER PODS   writes FOLDER/pods.json, shaped like
//                                  kubectl's output, with PODS pods
//   pod_report run                 the report, with kubectl on $PATH; prints
//                                  its own peak memory in kB (the child's
//                                  is not ours)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cluster/readiness.h"

namespace {

void AppendPod(std::string& out, int i) {
  const std::string n = std::to_string(i);
  out += "        {\n            \"apiVersion\": \"v1\",\n            \"kind\": \"Pod\",\n";
  out +=
      "            \"metadata\": {\n                \"name\": \"runtime-" + n +
      "\",\n                \"namespace\": \"apps\",\n                \"uid\": \"0f9c6a1e-" + n +
      "\",\n                \"labels\": {\n                    \"app\": \"zorvan-runtime\"\n"
      "                },\n                \"annotations\": {\n                    \"checksum/config\": \"" +
      std::string(64, 'a') + "\"\n                }\n            },\n";
  out +=
      "            \"spec\": {\n                \"containers\": [\n                    {\n"
      "                        \"name\": \"runtime\",\n                        \"env\": [\n";
  for (int e = 0; e < 27; ++e) {
    out += "                            {\n                                \"name\": \"SETTING_" +
           std::to_string(e) + "\",\n                                \"value\": \"" + std::string(24, 'v') +
           "\"\n                            }";
    out += e == 26 ? "\n" : ",\n";
  }
  out += "                        ]\n                    }\n                ]\n            },\n";
  // Every hundredth pod has a container that is not ready.
  const char* ready = i % 100 == 0 ? "False" : "True";
  out +=
      "            \"status\": {\n                \"phase\": \"Running\",\n                \"conditions\": "
      "[\n";
  out += "                    {\"type\": \"Initialized\", \"status\": \"True\"},\n";
  out += "                    {\"type\": \"ContainersReady\", \"status\": \"" + std::string(ready) +
         "\", \"reason\": \"ContainersNotReady\"},\n";
  out +=
      "                    {\"type\": \"PodScheduled\", \"status\": \"True\"}\n                ]\n           "
      " }\n        }";
}

int Write(const std::string& folder, int pods) {
  std::ofstream file(folder + "/pods.json", std::ios::binary);
  std::string chunk = "{\n    \"apiVersion\": \"v1\",\n    \"items\": [\n";
  for (int i = 0; i < pods; ++i) {
    AppendPod(chunk, i);
    chunk += i + 1 == pods ? "\n" : ",\n";
    if (chunk.size() > (1 << 20)) {
      file << chunk;
      chunk.clear();
    }
  }
  chunk += "    ],\n    \"kind\": \"List\"\n}\n";
  file << chunk;
  return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) return Write(argv[2], std::atoi(argv[3]));
  if (mode == "run") {
    zorvan::Status report = zorvan::cluster::KubectlCheckReady({}, "apps", "junit").status;
    if (!report.ok()) std::fprintf(stderr, "%s\n", report.error().message().c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return report.ok() ? 0 : 1;
  }
  std::fprintf(stderr, "usage: pod_report write FOLDER PODS | pod_report run\n");
  return 2;
}

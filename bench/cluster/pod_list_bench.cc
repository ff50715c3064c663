// Reading a large `kubectl get pods -o json` list: the whole document as a
// JSON tree, against the tree of only the members that the pod query reads.
// heap_MB is the heap the parsed value holds. Streamed reads it as it comes
// from the pipe, keeping nothing but the pods.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "cluster/json_read.h"
#include "cluster/pod_list_reader.h"

namespace {

constexpr int kPods = 10000;

// Pods shaped like a cluster's: most of each is spec and metadata that the
// readiness report never reads.
const std::string& PodList() {
  static const std::string text = [] {
    std::string list = "{\"apiVersion\":\"v1\",\"kind\":\"List\",\"items\":[";
    for (int i = 0; i < kPods; ++i) {
      const std::string n = std::to_string(i);
      if (i != 0) list += ',';
      list.append("{\"apiVersion\":\"v1\",\"kind\":\"Pod\",\"metadata\":{\"name\":\"runtime-")
          .append(n)
          .append("\",\"namespace\":\"zorvan\",\"uid\":\"0f9c6a1e-")
          .append(n)
          .append(
              "\",\"labels\":{\"app\":\"zorvan-runtime\",\"pod-template-hash\":\"7d9f\"},"
              "\"annotations\":{\"checksum/config\":\"")
          .append(64, 'a');
      list += "\"},\"ownerReferences\":[{\"kind\":\"ReplicaSet\",\"name\":\"rs\"}]},";
      list +=
          "\"spec\":{\"containers\":[{\"name\":\"runtime\",\"image\":\"registry.example/"
          "runtime:1.0\",\"env\":[";
      for (int e = 0; e < 20; ++e) {
        if (e != 0) list += ',';
        list.append("{\"name\":\"SETTING_").append(std::to_string(e)).append("\",\"value\":\"");
        list.append(40, 'v').append("\"}");
      }
      list += "]}]},\"status\":{\"phase\":\"Running\",\"conditions\":[";
      list += "{\"type\":\"Initialized\",\"status\":\"True\"},{\"type\":\"Ready\",\"status\":\"True\"},";
      list +=
          "{\"type\":\"ContainersReady\",\"status\":\"True\"},{\"type\":\"PodScheduled\",\"status\":"
          "\"True\"}";
      list += "],\"containerStatuses\":[{\"name\":\"runtime\",\"ready\":true,\"restartCount\":0}]}}";
    }
    list += "]}";
    return list;
  }();
  return text;
}

template <typename Parse>
void Run(benchmark::State& state, Parse parse) {
  const std::string& text = PodList();
  size_t heap = 0;
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    zorvan::Result<nlohmann::json> parsed = parse(text);
    if (!parsed.ok()) state.SkipWithError(parsed.error().message().c_str());
    state.PauseTiming();
    heap = mallinfo2().uordblks - before;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["list_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["heap_MB"] = static_cast<double>(heap) / 1e6;
}

void BM_WholeTree(benchmark::State& state) {
  Run(state, [](const std::string& text) { return zorvan::cluster::ParseJson(text); });
}
BENCHMARK(BM_WholeTree)->Unit(benchmark::kMillisecond);

void BM_MembersRead(benchmark::State& state) {
  const zorvan::cluster::ListMembers kept{{"metadata", "status"}, {"name", "namespace", "conditions"}};
  Run(state, [&kept](const std::string& text) { return zorvan::cluster::ParseJsonList(text, kept); });
}
BENCHMARK(BM_MembersRead)->Unit(benchmark::kMillisecond);

// The list read as it would stream from kubectl's pipe, in pieces of 1 MB,
// keeping only the pod count.
void BM_Streamed(benchmark::State& state) {
  struct Count : zorvan::cluster::PodSink {
    void Restart() override { pods = 0; }
    void Add(zorvan::cluster::Pod) override { ++pods; }
    size_t pods = 0;
  };
  const std::string& text = PodList();
  for (auto _ : state) {
    std::string_view rest = text;
    Count count;
    zorvan::Status read = zorvan::cluster::ReadPodList(
        [&rest] {
          const std::string_view piece = rest.substr(0, 1 << 20);
          rest.remove_prefix(piece.size());
          return piece;
        },
        count);
    if (!read.ok() || count.pods != kPods) state.SkipWithError("the list was not read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Streamed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

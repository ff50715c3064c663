// Decoding and merging a large overrides file, beside libyaml's bare event
// parsing of the same text.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <yaml.h>

#include <string>

#include "config/decode.h"
#include "config/merge.h"

namespace zorvan::config {
namespace {

template <typename... Parts>
void Append(std::string& text, const Parts&... parts) {
  (text.append(parts), ...);
}

std::string LargeOverrides() {
  std::string text =
      "namespace: zorvan\norg: big-org\nk8sCluster: {name: c, region: r}\n"
      "runtime:\n  replicaCountMin: 2\n  envVars: {A: '1', B: '2'}\n  resources: {requests: {cpu: 500m}}\n";
  text += "envs:\n";
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    Append(text, "  - name: env-", n, "\n    pollInterval: ", n,
           "\n    serviceAccountPaths:\n      runtime: ./sa/runtime-", n,
           ".json\n      synchronizer: ./sa/sync-", n, ".json\n    kmsEncryptionKey: \"a2V5LWtleS1rZXk=\"\n",
           "    httpProxy: {scheme: HTTP, host: proxy-", n, ".example, port: 3128}\n");
  }
  text += "virtualhosts:\n";
  for (int i = 0; i < 5000; ++i) {
    std::string n = std::to_string(i);
    Append(text, "  - name: vhost-", n, "\n    sslCertPath: ./certs/", n, ".pem\n    sslKeyPath: ./certs/", n,
           ".key\n    additionalGateways: [gw-a, gw-b]\n    selector: {app: ingress-", n,
           "}\n    tlsMode: SIMPLE\n    connectTimeout: 30\n");
  }
  return text;
}

const std::string& Text() {
  static const std::string text = LargeOverrides();
  return text;
}

void ParseEventsOnly(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    yaml_event_t event;
    size_t events = 0;
    for (;;) {
      if (!yaml_parser_parse(&parser, &event)) state.SkipWithError("parse failed");
      bool end = event.type == YAML_STREAM_END_EVENT;
      yaml_event_delete(&event);
      ++events;
      if (end) break;
    }
    yaml_parser_delete(&parser);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(ParseEventsOnly)->Unit(benchmark::kMillisecond);

void DecodeOverrides(benchmark::State& state) {
  const std::string& text = Text();
  size_t heap = 0;
  for (auto _ : state) {
    Result<Config> config = DecodeConfig(text);
    if (!config.ok()) state.SkipWithError(config.error().message().c_str());
    state.PauseTiming();
    heap = mallinfo2().uordblks;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["heap_with_record_MB"] = static_cast<double>(heap) / 1e6;
}
BENCHMARK(DecodeOverrides)->Unit(benchmark::kMillisecond);

void DecodeAndMerge(benchmark::State& state) {
  const std::string& text = Text();
  const std::string defaults = "namespace: default\nenvs: [{name: a}]\nruntime: {envVars: {C: '3'}}\n";
  for (auto _ : state) {
    Result<Config> base = DecodeConfig(defaults);
    Result<Config> overrides = DecodeConfig(text);
    if (!base.ok() || !overrides.ok()) state.SkipWithError("decode failed");
    MergeInto(*base, std::move(*overrides));
    benchmark::DoNotOptimize(base->Environments.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(DecodeAndMerge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorvan::config

BENCHMARK_MAIN();

// Parses and executes a manifest template over a record with 2,000
// environments; reports output throughput and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "template/template.h"
#include "template/test_records.h"

namespace {

using text_template::FuncMap;
using text_template::Template;
using text_template::Value;

// One deployment, service and config map per environment, in the shape of
// the product's manifests.
constexpr const char* kManifest = R"(# Source: environments
{{- range $i, $env := .Envs }}
---
apiVersion: apps/v1
kind: Deployment
metadata:
  name: {{ printf "%s-%s-%d" $.Org $env.Name $i }}
  namespace: {{ $.Org }}
  labels:
    app: {{ $.Component.Name }}
    env: {{ $env.Name | up }}
    org: {{ $.Org }}
spec:
  replicas: {{ add $.ReplicaCount $i }}
  selector:
    matchLabels:
      app: {{ $.Name }}
      env: {{ $env.Name }}
  template:
    metadata:
      labels:
        app: {{ $.Name }}
      annotations:
        {{- range $k, $v := $.EnvVars }}
        {{ $k }}: {{ $v | quote }}
        {{- end }}
    spec:
      containers:
      - name: {{ $.Component.Name }}
        image: "{{ $.Component.Image.URL }}:{{ $.Component.Image.Tag }}"
        {{- with $env.Poll }}
        args: ["--poll", "{{ . }}"]
        {{- end }}
        {{- if p2b $env.Flag }}
        env:
        - name: FLAG
          value: "true"
        {{- else }}
        env: []
        {{- end }}
        {{- if $env.Proxy }}
        - name: PROXY
          value: {{ $env.Proxy.URL }}
        {{- end }}
        {{- if eq $env.Mode "MUTUAL" "SIMPLE" }}
        tls: {{ $env.Mode }}
        {{- end }}
        resources:
          limits:
            cpu: {{ printf "%dm" (add 100 $i) }}
            memory: {{ printf "%.1fGi" $.F }}
---
apiVersion: v1
kind: Service
metadata:
  name: {{ $env.Name }}-svc
  namespace: {{ $.Org }}
spec:
  ports:
  {{- range $.List }}
  - name: {{ . }}
    port: {{ len $.List | add 8000 }}
  {{- end }}
{{- end }}
)";

FuncMap BenchFuncs() {
  FuncMap funcs = text_template::testing::SampleFuncs();
  funcs.Add("quote",
            text_template::MakeFunction([](std::string_view s) { return "\"" + std::string(s) + "\""; }));
  return funcs;
}

void BM_ParseAndExecuteManifest(benchmark::State& state) {
  FuncMap funcs = BenchFuncs();
  text_template::testing::Config config = text_template::testing::SampleConfig(2000);
  Value data = Value::Optional(Value::Record(&text_template::testing::ConfigType(), &config));
  std::string out;
  size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    auto parsed = Template::Parse("manifest.yaml", kManifest, funcs);
    if (!parsed.ok()) {
      state.SkipWithError(parsed.error().message().c_str());
      return;
    }
    auto status = parsed->Execute(out, data);
    if (!status.ok()) {
      state.SkipWithError(status.error().message().c_str());
      return;
    }
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["output_KiB"] = static_cast<double>(out.size()) / 1024.0;
}
BENCHMARK(BM_ParseAndExecuteManifest)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  FuncMap funcs = BenchFuncs();
  for (auto _ : state) {
    auto parsed = Template::Parse("manifest.yaml", kManifest, funcs);
    benchmark::DoNotOptimize(parsed.ok());
  }
}
BENCHMARK(BM_ParseOnly);

}  // namespace

BENCHMARK_MAIN();

// End-to-end rendering of a manifest template set (list, select, parse,
// execute, join) for an installation with many environments, and the cost of
// the certificate functions on their own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/self_signed_cert.h"
#include "render/template_sets.h"

namespace {

constexpr int kEnvironments = 2000;

constexpr const char* kEnvironmentsTemplate = R"({{- $org := .Org }}
{{- range $i, $env := .Environments }}
---
apiVersion: zorvan.example/v1
kind: ZorvanEnvironment
metadata:
  name: {{ EnvScopeEncodedName $org $env.Name }}
  namespace: {{ $.Namespace }}
  labels:
    org: {{ $org | toLower }}
    env: {{ $env.Name }}
    index: "{{ $i }}"
spec:
  name: {{ $env.Name }}
  organization: {{ $org }}
  {{- with $env.PollInterval }}
  pollInterval: {{ . }}
  {{- end }}
  {{- if $env.HTTPProxy }}
  httpProxy:
    scheme: {{ $env.HTTPProxy.Scheme }}
    host: {{ $env.HTTPProxy.Host }}
    port: {{ $env.HTTPProxy.Port }}
  {{- end }}
  components:
    runtime:
      replicas: {{ $.Runtime.ReplicaCount }}
      image: {{ printf "%s:%s" $.Runtime.Image.URL $.Runtime.Image.Tag }}
      resources:
        requests:
          cpu: {{ $.Runtime.Resources.Requests.CPU }}
          memory: {{ $.Runtime.Resources.Requests.Memory }}
        limits:
          cpu: {{ $.Runtime.Resources.Limits.CPU }}
          memory: {{ $.Runtime.Resources.Limits.Memory }}
      autoscaling:
        min: {{ $.Runtime.ReplicaCountMin }}
        max: {{ $.Runtime.ReplicaCountMax }}
        scaleUpPods: {{ $.Runtime.HPABehavior.ScaleUp.Pods.Value }}
        scaleDownPercent: {{ $.Runtime.HPABehavior.ScaleDown.Percent.Value }}
      {{- if $.Runtime.EnvVars }}
      env:
      {{- range $k, $v := $.Runtime.EnvVars }}
        - name: {{ hyphenToUnderscoreUpper $k }}
          value: {{ printf "%q" $v }}
      {{- end }}
      {{- end }}
    synchronizer:
      replicas: {{ $.Synchronizer.ReplicaCount }}
      image: {{ $.Synchronizer.Image.URL }}:{{ $.Synchronizer.Image.Tag }}
      serviceAccountPath: {{ $env.ServiceAccountPaths.Synchronizer }}
    ridu:
      image: {{ $.RIDU.Image.URL }}:{{ $.RIDU.Image.Tag }}
      fluentd: {{ $.RIDU.Fluentd.Image.URL }}
      serviceAccountPath: {{ $env.ServiceAccountPaths.RIDU }}
  encryption:
    kms: {{ base64EncodeString $env.KMSEncryptionKey }}
    kvm: {{ base64EncodeString $env.KVMEncryptionKey }}
    cache: {{ base64EncodeString $env.CacheEncryptionKey }}
{{- end }}
)";

constexpr const char* kOrganizationTemplate = R"(apiVersion: zorvan.example/v1
kind: ZorvanOrganization
metadata:
  name: {{ OrgScopeEncodedName .Org }}
  namespace: {{ .Namespace }}
spec:
  name: {{ .Org }}
  instanceID: {{ validateInstanceID .InstanceID }}
  version: {{ validateVersion .Revision }}
  proxy: "{{ getHTTPProxyURL . }}"
  environments:
  {{- range .Environments }}
    - {{ .Name }}
  {{- end }}
  hosts:
  {{- range .Virtualhosts }}
    - name: {{ normalizeHostAlias .Name }}
      tls: {{ istioTLSProtocolVersion .MinTLSProtocolVersion }}
  {{- end }}
)";

constexpr const char* kDatastoreTemplate = R"(apiVersion: zorvan.example/v1
kind: ZorvanDatastore
metadata:
  name: {{ .Cassandra.ClusterName }}
  namespace: {{ .Namespace }}
spec:
  replicas: {{ .Cassandra.ReplicaCount }}
  minIndex: {{ getCassandraServiceMinIndex . }}
  heap: {{ .Cassandra.MaxHeapSize }}/{{ .Cassandra.HeapNewSize }}
  datacenter: {{ .Cassandra.Datacenter }}
  rack: {{ .Cassandra.Rack }}
  {{- if .Cassandra.Backup.Enabled }}
  backup:
    schedule: {{ .Cassandra.Backup.Schedule }}
    bucket: {{ .Cassandra.Backup.DbStorageBucket }}
  {{- end }}
  users:
    admin: {{ .Cassandra.Auth.Admin.Username }}
    ddl: {{ .Cassandra.Auth.DDL.Username }}
    dml: {{ .Cassandra.Auth.DML.Username }}
)";

constexpr const char* kTelemetryTemplate = R"(apiVersion: zorvan.example/v1
kind: ZorvanTelemetry
metadata:
  name: telemetry
  namespace: {{ .Namespace }}
spec:
  metrics:
    enabled: {{ .Metrics.Enabled }}
    prometheus: {{ .Metrics.Prometheus.Image.URL }}
    port: {{ .Metrics.Prometheus.ContainerPort }}
  logger:
    enabled: {{ .Logger.Enabled }}
    serviceAccount: {{ .Logger.PodServiceAccountName }}
)";

std::string WriteTemplateSet() {
  std::string base = (std::filesystem::temp_directory_path() / "render-bench-XXXXXX").string();
  if (mkdtemp(base.data()) == nullptr) std::abort();
  std::filesystem::create_directories(base + "/templates");
  const std::pair<const char*, std::string> files[] = {
      {"zorvan-environments.yaml", kEnvironmentsTemplate},
      {"zorvan-organization.yaml", kOrganizationTemplate},
      {"zorvan-datastore.yaml", kDatastoreTemplate},
      {"zorvan-telemetries.yaml", kTelemetryTemplate},
      {"zorvan-init.yaml", "skipped: {{ .Org }}\n"},
  };
  for (const auto& [name, text] : files) std::ofstream(base + "/templates/" + name) << text;
  return base;
}

zorvan::config::Config LargeConfig() {
  zorvan::config::Config config;
  config.Org = "Benchmark-Org";
  config.Namespace = "zorvan";
  config.InstanceID = "instance-1";
  config.Revision = "1-8-0";
  config.HTTPProxy = zorvan::config::HTTPProxy{"http", "proxy.internal", 3128, "user", "p@ss"};
  config.Runtime.ReplicaCount = 2;
  config.Runtime.ReplicaCountMin = 2;
  config.Runtime.ReplicaCountMax = 10;
  config.Runtime.Image = {"registry.example/runtime", "1.8.0", "IfNotPresent"};
  config.Runtime.Resources.Requests = {"500m", "512Mi"};
  config.Runtime.Resources.Limits = {"2", "2Gi"};
  config.Runtime.EnvVars = {{"java-opts", "-Xmx1g"}, {"log-level", "info"}};
  config.Synchronizer.Image = {"registry.example/sync", "1.8.0", ""};
  config.RIDU.Image = {"registry.example/ridu", "1.8.0", ""};
  config.Cassandra.ReplicaCount = 3;
  config.Cassandra.ClusterName = "zorvan-cassandra";
  config.Cassandra.Backup.Enabled = "true";
  config.Cassandra.Auth.Admin.Username = "admin_user";
  for (int i = 0; i < 20; ++i) {
    zorvan::config::Virtualhost host;
    host.Name = "Host-" + std::to_string(i);
    host.MinTLSProtocolVersion = "1.2";
    config.Virtualhosts.push_back(host);
  }
  for (int i = 0; i < kEnvironments; ++i) {
    zorvan::config::Environment env;
    env.Name = "env-" + std::to_string(i);
    if (i % 3 == 0) env.PollInterval = 30;
    if (i % 5 == 0) env.HTTPProxy = zorvan::config::HTTPProxy{"https", "proxy-" + env.Name, 443, "", ""};
    env.ServiceAccountPaths = {"sa/runtime.json", "sa/sync.json", "sa/ridu.json"};
    env.KMSEncryptionKey = "kms-key-" + std::to_string(i);
    env.KVMEncryptionKey = "kvm-key-" + std::to_string(i);
    env.CacheEncryptionKey = "cache-key-" + std::to_string(i);
    config.Environments.push_back(std::move(env));
  }
  return config;
}

double PeakResidentMiB() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_RenderComponents(benchmark::State& state) {
  const std::string base = WriteTemplateSet();
  zorvan::config::Config config = LargeConfig();
  size_t bytes = 0;
  for (auto _ : state) {
    auto stream = zorvan::render::GetComponentsYaml({}, config, base);
    if (!stream.ok()) {
      state.SkipWithError(stream.error().message().c_str());
      break;
    }
    bytes += stream->size();
    benchmark::DoNotOptimize(stream->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["output_MB"] = static_cast<double>(bytes) / static_cast<double>(state.iterations()) / 1e6;
  state.counters["peak_RSS_MiB"] = PeakResidentMiB();
  std::filesystem::remove_all(base);
}
BENCHMARK(BM_RenderComponents)->Unit(benchmark::kMillisecond);

void BM_NewSelfSignedCert(benchmark::State& state) {
  for (auto _ : state) {
    auto info = zorvan::render::NewSelfSignedCert();
    benchmark::DoNotOptimize(info.ok());
  }
}
BENCHMARK(BM_NewSelfSignedCert)->Unit(benchmark::kMillisecond);

void BM_NewSelfSignedCAAndCert(benchmark::State& state) {
  for (auto _ : state) {
    auto info = zorvan::render::NewSelfSignedCAAndCert("svc.example");
    benchmark::DoNotOptimize(info.ok());
  }
}
BENCHMARK(BM_NewSelfSignedCAAndCert)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

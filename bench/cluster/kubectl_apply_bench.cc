// Throughput of piping a large manifest through KubectlApply into a kubectl
// stand-in that copies its input to its output (every line then echoed to our
// standard error, here /dev/null), against the same bytes through a plain
// shell pipe into cat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cluster/kubectl.h"

namespace {

constexpr size_t kManifestBytes = 200 << 20;

const std::string& Manifest() {
  static const std::string manifest = [] {
    std::string text;
    text.reserve(kManifestBytes + 64);
    for (size_t i = 0; text.size() < kManifestBytes; ++i) {
      text += "---\napiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: settings-";
      text += std::to_string(i);
      text += "\ndata:\n  key: a-value-of-some-length-for-the-line\n";
    }
    text.resize(kManifestBytes);
    return text;
  }();
  return manifest;
}

// A scratch folder with the stand-in first on $PATH as kubectl.
class StandIn {
 public:
  StandIn() {
    char pattern[] = "/tmp/zorvan-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    std::filesystem::create_directory(folder_ + "/bin");
    std::filesystem::create_symlink(ZORVAN_STAND_IN_PATH, folder_ + "/bin/kubectl");
    std::ofstream(folder_ + "/kubectl.script") << "copy-input\n";
    const char* path = std::getenv("PATH");
    saved_path_ = path == nullptr ? "" : path;
    ::setenv("PATH", (folder_ + "/bin:" + saved_path_).c_str(), 1);
    ::setenv("ZORVAN_STAND_IN_DIR", folder_.c_str(), 1);
  }
  ~StandIn() {
    ::setenv("PATH", saved_path_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
  std::string saved_path_;
};

long PeakRssKiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Seconds to pipe the manifest into `sh -c 'cat > /dev/null'`.
double ShellPipeSeconds(const std::string& manifest) {
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = ::popen("cat > /dev/null", "w");
  std::fwrite(manifest.data(), 1, manifest.size(), pipe);
  ::pclose(pipe);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ShellPipeIntoCat(benchmark::State& state) {
  const std::string& manifest = Manifest();
  for (auto _ : state) state.SetIterationTime(ShellPipeSeconds(manifest));
  state.SetBytesProcessed(static_cast<int64_t>(manifest.size()) * state.iterations());
}

// Each iteration also runs the shell pipe, so that both see the same load
// on the machine; vs_pipe is our throughput over the pipe's.
void BM_KubectlApplyEchoingCopy(benchmark::State& state) {
  const std::string& manifest = Manifest();
  StandIn stand_in;
  const int saved_stderr = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  const long rss_before = PeakRssKiB();
  double apply_seconds = 0;
  double pipe_seconds = 0;
  for (auto _ : state) {
    pipe_seconds += ShellPipeSeconds(manifest);
    ::dup2(null, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    zorvan::Status status = zorvan::cluster::KubectlApply({}, manifest, "", false, true, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::dup2(saved_stderr, STDERR_FILENO);
    if (!status.ok()) state.SkipWithError(status.error().message().c_str());
    apply_seconds += seconds;
    state.SetIterationTime(seconds);
  }
  ::close(null);
  ::close(saved_stderr);
  state.SetBytesProcessed(static_cast<int64_t>(manifest.size()) * state.iterations());
  state.counters["vs_pipe"] = pipe_seconds / apply_seconds;
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKiB()) / 1024;
  state.counters["rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rss_before) / 1024;
}

BENCHMARK(BM_ShellPipeIntoCat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_KubectlApplyEchoingCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();

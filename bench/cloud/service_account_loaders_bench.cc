// Costs of the offline key checks that every rendering pays for each key,
// and the one-time cost of opening the HTTP client library.
#include <benchmark/benchmark.h>

#include <string>

#include "cloud/curl_library.h"
#include "cloud/service_account_loaders.h"

namespace zorvan::cloud {
namespace {

// A key file of the usual size; the private key is not parsed by these checks.
std::string TypicalKey() {
  std::string pem = "-----BEGIN PRIVATE KEY-----\n";
  for (int line = 0; line < 26; ++line) pem += std::string(64, 'A') + "\n";
  pem += "-----END PRIVATE KEY-----\n";
  std::string escaped;
  for (const char c : pem) escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
  return R"({
  "type": "service_account",
  "project_id": "example-project",
  "private_key_id": "0123456789abcdef0123456789abcdef01234567",
  "private_key": ")" +
         escaped + R"(",
  "client_email": "zorvan-logger@example-project.iam.example",
  "client_id": "123456789012345678901",
  "auth_uri": "https://accounts.example/o/oauth2/auth",
  "token_uri": "https://oauth2.example/token"
})";
}

void BM_OpenCurlLibraryFirstTime(benchmark::State& state) {
  for (auto _ : state) {
    Result<const CurlLibrary*> library = LoadCurlLibrary();
    benchmark::DoNotOptimize(library.ok());
  }
}
BENCHMARK(BM_OpenCurlLibraryFirstTime)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadServiceAccount(benchmark::State& state) {
  const std::string key = TypicalKey();
  for (auto _ : state) benchmark::DoNotOptimize(loadServiceAccount("runtime", key));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * key.size()));
}
BENCHMARK(BM_LoadServiceAccount);

void BM_NonStrictWatcherLoader(benchmark::State& state) {
  const std::string key = TypicalKey();
  for (auto _ : state) benchmark::DoNotOptimize(loadWatcherServiceAccount("example-project", key, false));
}
BENCHMARK(BM_NonStrictWatcherLoader);

}  // namespace
}  // namespace zorvan::cloud

BENCHMARK_MAIN();

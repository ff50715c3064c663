// The text primitives on inputs the size of a rendered manifest's values.

#include <benchmark/benchmark.h>

#include <string>

#include "gotext/parse_number.h"
#include "gotext/quote.h"
#include "gotext/unicode.h"

namespace {

// ASCII with a sprinkle of Latin-1, Greek and CJK: letters of every table.
std::string MixedText(size_t bytes) {
  static const std::string kPiece = "zorvan-runtime \xc3\x84rger \xce\xa3\xcf\x83 \xe6\x97\xa5\xe6\x9c\xac ";
  std::string text;
  while (text.size() < bytes) text += kPiece;
  return text;
}

void BM_ToUpperText(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gotext::ToUpperText(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ToUpperText)->Arg(64)->Arg(64 << 10);

void BM_Quote(benchmark::State& state) {
  const std::string text = MixedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gotext::Quote(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Quote)->Arg(64)->Arg(64 << 10);

void BM_ParseNumbers(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(gotext::ParseInt("0x7fff_ffff", 0, 64));
    benchmark::DoNotOptimize(gotext::ParseFloat("1.2", 32));
    benchmark::DoNotOptimize(gotext::ParseFloat("6.02214076e23", 64));
  }
}
BENCHMARK(BM_ParseNumbers);

}  // namespace

BENCHMARK_MAIN();

#!/bin/sh
# Builds zorvanctl twice and runs every test in both builds:
#   build/gcc   GCC, optimised
#   build/asan  clang with AddressSanitizer + UndefinedBehaviorSanitizer,
#               plus the fuzz targets, each run for a bounded time.
# and, in build/tsan, the cluster tests (the process runner and its threads)
# under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

jobs=$(nproc)

# The tree is kept in clang-format's form.
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror

cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZORVAN_WERROR=ON
ninja -C build/gcc -j "$jobs"
ctest --test-dir build/gcc --output-on-failure -j "$jobs"

# clang-tidy (the root .clang-tidy) over the program's sources in src/ and
# lib/, with the GCC build's compile database; any finding fails the run.
# GCC-only warning flags in that database are not clang-tidy's business.
run-clang-tidy -p build/gcc -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option "^$PWD/(src|lib)/"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZORVAN_WERROR=ON -DZORVAN_SANITIZE=ON -DZORVAN_FUZZ=ON -DZORVAN_BENCH=OFF
ninja -C build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The process runner's tests alone, under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZORVAN_WERROR=ON -DZORVAN_TSAN=ON -DZORVAN_BENCH=OFF
ninja -C build/tsan -j "$jobs" cluster_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/src/cluster/cluster_test

# Each fuzz target runs from its seed corpus (fuzz/<area>/corpus, copied so
# that the checked-in seeds stay as they are) for a bounded time.
fuzz_seconds=${ZORVAN_FUZZ_SECONDS:-60}
for fuzzer in build/asan/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  area=${name#fuzz_}
  area=${area%%_*}
  work=build/asan/fuzz-corpus/$name
  rm -rf "$work" && mkdir -p "$work"
  if [ -d "fuzz/$area/corpus" ]; then cp -r "fuzz/$area/corpus/." "$work/"; fi
  echo "fuzzing $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" \
    > "build/asan/$name.log" 2>&1 || { tail -50 "build/asan/$name.log"; exit 1; }
  grep -E "^stat::number_of_executed_units" "build/asan/$name.log" || true
done
echo "all tests passed"

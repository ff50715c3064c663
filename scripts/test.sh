#!/bin/sh
# Builds zorvanctl twice and runs every test in both builds:
#   build/gcc   GCC, optimised
#   build/asan  clang with AddressSanitizer + UndefinedBehaviorSanitizer,
#               plus the fuzz targets, each run for a bounded time.
# and, in build/tsan, the cluster tests (the process runner and its threads)
# under ThreadSanitizer. Each phase prints how long it took.
set -eu
cd "$(dirname "$0")/.."

jobs=$(nproc)
started=$(date +%s)
phase_start=$started
phase() {
  now=$(date +%s)
  echo "== phase done: $1 in $((now - phase_start)) s (total $((now - started)) s)"
  phase_start=$now
}

./scripts/install-deps.sh
phase "dependencies"

# The tree is kept in clang-format's form.
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror
phase "format check"

cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DZORVAN_WERROR=ON
ninja -C build/gcc -j "$jobs"
phase "GCC build"
ctest --test-dir build/gcc --output-on-failure -j "$jobs"
phase "GCC tests"

# clang-tidy (the root .clang-tidy) over the program's sources in src/ and
# lib/, with the GCC build's compile database; any finding fails the run.
# GCC-only warning flags in that database are not clang-tidy's business.
run-clang-tidy -p build/gcc -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option "^$PWD/(src|lib)/"
phase "clang-tidy"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZORVAN_WERROR=ON -DZORVAN_SANITIZE=ON -DZORVAN_FUZZ=ON -DZORVAN_BENCH=OFF
ninja -C build/asan -j "$jobs"
phase "sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"
phase "sanitizer tests"

# The process runner's tests alone, under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DZORVAN_WERROR=ON -DZORVAN_TSAN=ON -DZORVAN_BENCH=OFF
ninja -C build/tsan -j "$jobs" cluster_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 build/tsan/src/cluster/cluster_test
phase "ThreadSanitizer build and tests"

# Each fuzz target runs from its seed corpus (fuzz/<area>/corpus, copied so
# that the checked-in seeds stay as they are) for a bounded time, as many at
# once as there are cores.
fuzz_seconds=${ZORVAN_FUZZ_SECONDS:-60}
run_fuzzer() {
  fuzzer=$1
  name=$(basename "$fuzzer")
  area=${name#fuzz_}
  area=${area%%_*}
  work=build/asan/fuzz-corpus/$name
  rm -rf "$work" && mkdir -p "$work"
  if [ -d "fuzz/$area/corpus" ]; then cp -r "fuzz/$area/corpus/." "$work/"; fi
  if "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work" \
    > "build/asan/$name.log" 2>&1; then
    echo "fuzzed $name for ${fuzz_seconds}s: $(grep -E '^stat::number_of_executed_units' "build/asan/$name.log" || true)"
  else
    echo "fuzz target $name failed:"
    tail -50 "build/asan/$name.log"
    return 1
  fi
}
failed=0
running=""
for fuzzer in build/asan/fuzzers/*; do
  [ -x "$fuzzer" ] || continue
  run_fuzzer "$fuzzer" &
  running="$running $!"
  set -- $running
  if [ "$#" -ge "$jobs" ]; then
    wait "$1" || failed=1
    shift
    running="$*"
  fi
done
for pid in $running; do
  wait "$pid" || failed=1
done
[ "$failed" -eq 0 ] || exit 1
phase "fuzz targets"
echo "all tests passed"

#!/bin/sh
# Builds the optimised binaries and runs every benchmark.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAN_BENCH=ON
ninja -C build/bench
./bench/startup/startup.sh build/bench/zorvanctl
for program in build/bench/benchmarks/*; do
  [ -x "$program" ] && "$program"
done

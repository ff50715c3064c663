#!/bin/sh
# Builds the optimised binaries, runs every benchmark, then prints side by
# side the ratios the project measures against plain programs and libraries.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVAN_BENCH=ON
ninja -C build/bench
./bench/startup/startup.sh build/bench/zorvanctl
for program in build/bench/benchmarks/*; do
  [ -x "$program" ] && "$program"
done
./bench/render/commands.sh build/bench/zorvanctl build/bench/tools/demo-cluster/demo-kubectl
./bench/render/bench_bundle.sh build/bench/zorvanctl build/bench/tools/demo-cluster/demo-kubectl
./bench/cmd/completion.sh build/bench/zorvanctl

# CPU time in ms of two benchmarks of a program, "first second": medians of
# repetitions run in random turns in one process, so that both meet the same
# load of a shared machine (steadier than the real time or separate runs).
cpu_ms_pair() {
  "build/bench/benchmarks/$1" --benchmark_filter="^($2|$3)\$" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv 2> /dev/null |
    awk -F, -v first="$2_median" -v second="$3_median" '{
      name = $1; gsub(/"/, "", name); t = $4; u = $5; gsub(/"/, "", u)
      ms = (u == "ns" ? t / 1e6 : u == "us" ? t / 1e3 : u == "s" ? t * 1e3 : t)
      if (name == first) a = ms
      if (name == second) b = ms }
      END { print a, b }'
}
ratio() {
  echo "scale=2; $1 / $2" | bc
}
echo
echo "ratios (load: $(cut -d' ' -f1-3 /proc/loadavg))"
read -r decode events <<EOF
$(cpu_ms_pair config_bench DecodeAndMerge ParseEventsOnly)
EOF
echo "  decode and merge / bare libyaml event parse: $(ratio "$decode" "$events") ($decode ms / $events ms)"
read -r members tree <<EOF
$(cpu_ms_pair pod_list_bench BM_MembersRead BM_WholeTree)
EOF
echo "  pod list, members read / whole JSON tree: $(ratio "$members" "$tree") ($members ms / $tree ms)"

# The README's performance table, each figure side by side with its plain
# program.
./bench/ratios.sh build/bench

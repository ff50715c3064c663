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
./bench/cluster/pod_report.sh build/bench
./bench/cmd/completion.sh build/bench/zorvanctl

# CPU time in ms of one benchmark of a program (steadier than the real time
# on a shared machine).
cpu_ms() {
  "build/bench/benchmarks/$1" --benchmark_filter="^$2\$" --benchmark_format=csv 2> /dev/null |
    awk -F, -v name="$2" '$1 == name || $1 == "\"" name "\"" {
      t = $4; u = $5; gsub(/"/, "", u)
      print (u == "ns" ? t / 1e6 : u == "us" ? t / 1e3 : u == "s" ? t * 1e3 : t) }'
}
ratio() {
  echo "scale=2; $1 / $2" | bc
}
echo
echo "ratios (load: $(cut -d' ' -f1-3 /proc/loadavg))"
decode=$(cpu_ms config_bench DecodeAndMerge)
events=$(cpu_ms config_bench ParseEventsOnly)
echo "  decode and merge / bare libyaml event parse: $(ratio "$decode" "$events") ($decode ms / $events ms)"
members=$(cpu_ms pod_list_bench BM_MembersRead)
tree=$(cpu_ms pod_list_bench BM_WholeTree)
echo "  pod list, members read / whole JSON tree: $(ratio "$members" "$tree") ($members ms / $tree ms)"
hyperfine --shell=none --warmup 20 --runs 300 --export-json build/bench/startup.json \
  build/bench/bench-tools/startup_baseline "build/bench/zorvanctl version" > /dev/null
awk '/"mean"/ { gsub(/[",]/, ""); mean[n++] = $2 }
  END { printf "  zorvanctl version / plain C++ hello: %.2f (%.2f ms / %.2f ms)\n", mean[1] / mean[0], mean[1] * 1e3, mean[0] * 1e3 }' \
  build/bench/startup.json

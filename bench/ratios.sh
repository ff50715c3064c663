#!/bin/sh
# The figures of the README's performance table, each a ratio to a plain
# program measured side by side in one run (interleaved repetitions,
# medians and the range of the repetitions' ratios).
# Usage: bench/ratios.sh BUILD_DIR   (a Release build with the benchmarks)
set -eu
build=$(realpath "${1:?usage: ratios.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
. "$here/side_by_side.sh"
zorvanctl=$build/zorvanctl
demo_kubectl=$build/tools/demo-cluster/demo-kubectl
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "side-by-side figures (load: $(cut -d' ' -f1-3 /proc/loadavg))"
"$here/cmd/apply.sh" "$zorvanctl" "$demo_kubectl" 9

if command -v go > /dev/null 2>&1 && [ -f "$here/render/go_reference/main.go" ]; then
  "$here/render/go_reference.sh" "$zorvanctl" "$demo_kubectl"
else
  echo "render N=2000 / Go reference renderer: skipped (needs go and bench/render/go_reference)"
fi

overrides="$scratch/envs.yaml"
{
  printf 'namespace: zorvan\norg: big-org\nk8sCluster: {name: c, region: r}\nenvs:\n'
  awk 'BEGIN { for (i = 0; i < 5000; ++i) {
    printf "  - name: env-%d\n    serviceAccountPaths:\n      runtime: ./sa/runtime-%d.json\n", i, i
    printf "      synchronizer: ./sa/sync-%d.json\n    httpProxy: {scheme: HTTP, host: proxy-%d, port: 3128}\n", i, i } }'
} > "$overrides"
echo "decode 5,000 environments ($(($(wc -c < "$overrides") / 1000)) kB), whole processes, 9 runs of 10:"
side_by_side "__complete apply --env '' / bare libyaml parse" 9 10 \
  "$zorvanctl __complete apply -f $overrides --env ''" "$build/bench-tools/yaml_parse_baseline $overrides"

echo "start-up, 9 runs of 200:"
side_by_side "version / plain C++ hello linked the same way" 9 200 \
  "$zorvanctl version" "$build/bench-tools/startup_baseline"
faults() { /usr/bin/time -f %R "$@" 2>&1 > /dev/null | tail -n 1; }
echo "  minor page faults: version $(faults "$zorvanctl" version), hello $(faults "$build/bench-tools/startup_baseline")"

"$here/render/diagnostic_stream.sh" "$zorvanctl" "$demo_kubectl" 5
"$here/cluster/pod_report.sh" "$build" 20000 7

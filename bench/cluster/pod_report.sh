#!/bin/sh
# The pod readiness report over 20,000 pods (about 117 MB of kubectl output)
# beside the stand-in kubectl's output piped into cat: wall time side by
# side in interleaved runs (medians and the range of the ratios), and the
# report's peak memory.
#   bench/cluster/pod_report.sh BUILD_DIR [PODS] [RUNS]
set -eu
build=$1
pods=${2:-20000}
runs=${3:-7}
. "$(dirname "$0")/../side_by_side.sh"
report=$(realpath "$build/bench-tools/pod_report")
stand_in=$build/tests/support/zorvan_stand_in
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$(realpath "$stand_in")" "$work/bin/kubectl"
"$report" write "$work" "$pods"
# The three system namespaces are empty; the last one holds the list.
for call in 0 1 2; do echo 'out {"items":[]}' > "$work/kubectl.$call.script"; done
echo 'out-file pods.json' > "$work/kubectl.3.script"
echo 'out-file pods.json' > "$work/kubectl.script"
export ZORVAN_STAND_IN_DIR="$work"

echo "pod report over $pods pods ($(($(stat -c %s "$work/pods.json") / 1000000)) MB), $runs interleaved runs," \
  "load: $(cut -d' ' -f1-3 /proc/loadavg)"
# The counter says how many kubectl calls count as made already.
side_by_side "time, report / stand-in | cat" "$runs" 1 \
  "echo 0 > $work/kubectl.calls; PATH='$work/bin:$PATH' $report run" \
  "echo 3 > $work/kubectl.calls; PATH='$work/bin' kubectl get pods -o json | cat > /dev/null"
echo 0 > "$work/kubectl.calls"
peak=$(PATH="$work/bin:$PATH" "$report" run 2> /dev/null | tail -n 1 | tr -cd 0-9)
echo "  report peak memory: $((peak / 1024)) MB"

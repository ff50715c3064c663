#!/bin/sh
# The pod readiness report over 20,000 pods (about 117 MB of kubectl output)
# beside the stand-in kubectl's output piped into cat: wall time and peak
# memory, medians of three.
#   bench/cluster/pod_report.sh BUILD_DIR [PODS]
set -eu
build=$1
pods=${2:-20000}
report=$build/bench-tools/pod_report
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

# Prints "seconds peak_kB" of the median run (by time) of three; the peak is
# what the command prints itself, if anything. The first argument is the
# number of kubectl calls to count as made already.
median() {
  calls=$1
  shift
  for run in 1 2 3; do
    echo "$calls" > "$work/kubectl.calls"
    /usr/bin/time -f '%e' -o "$work/time" "$@" > "$work/out" 2> /dev/null || true
    peak=$(tail -n 1 "$work/out" | tr -cd 0-9)
    echo "$(cat "$work/time") ${peak:-0}"
  done | sort -n | sed -n 2p
}
export ZORVAN_STAND_IN_DIR="$work"
base=$(median 3 sh -c "PATH='$work/bin' kubectl get pods -o json | cat > /dev/null")
ours=$(PATH="$work/bin:$PATH" median 0 "$report" run)
echo "pod report over $pods pods ($(($(stat -c %s "$work/pods.json") / 1000000)) MB), load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$base $ours" | awk '{ printf "  stand-in | cat: %.2f s; report: %.2f s, %d kB peak; time ratio %.2f\n", $1, $3, $4, ($1 > 0 ? $3 / $1 : 0) }'

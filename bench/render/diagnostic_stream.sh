#!/bin/sh
# A large manifest (one plain diagnostic template of STREAM_MB, default 200)
# through "diagnostic apply" into a stand-in kubectl that only reads it,
# beside "cat FILE | cat": throughput ratio (cat's time / ours) and
# zorvanctl's peak memory as a multiple of the file.
# Usage: diagnostic_stream.sh BUILD/zorvanctl BUILD/tools/demo-cluster/demo-kubectl [RUNS]
set -eu
usage="usage: diagnostic_stream.sh zorvanctl demo-kubectl [runs]"
zorvanctl=$(realpath "${1:?$usage}")
demo_kubectl=$(realpath "${2:?$usage}")
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/stand_in.sh"
. "$here/../side_by_side.sh"

rm -f plugins/diagnostic/*.yaml
big=plugins/diagnostic/collector.yaml
awk -v total="${STREAM_MB:-200}" 'BEGIN {
  line = sprintf("%0992d", 0)
  print "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: big\n  namespace: zorvan\ndata:"
  for (i = 0; i < total * 1048; ++i) printf "  k%d: %s\n", i, line
}' > "$big"
size=$(stat -c %s "$big")
echo "$((size / 1000000)) MB through diagnostic apply, $runs interleaved runs, load $(cut -d' ' -f1-3 /proc/loadavg):"
side_by_side "time, diagnostic apply / cat file | cat" "$runs" 1 \
  "STREAM_ONLY=1 $zorvanctl diagnostic apply" "cat $big | cat > /dev/null"
echo "  throughput ratio (cat / ours): $(echo "scale=2; $base_ms / $ours_ms" | bc)"
measure diagnostic apply
echo "  peak memory: $((peak_kb / 1024)) MB = $(echo "scale=2; $peak_kb * 1024 / $size" | bc) x the file"

#!/bin/sh
# Whole-command rendering figures, on the example bundle and a stand-in
# kubectl that answers like the demo cluster but only reads what "apply"
# pipes into it:
# - stream: a large plain manifest (one template file) rendered and piped,
#   beside "cat FILE | cat > /dev/null" (time ratio and peak memory / file);
# - growth: "apply --all-envs" for N environments, time and peak memory at
#   each N and the cost of each added environment.
# Usage: commands.sh BUILD/zorvanctl BUILD/tools/demo-cluster/demo-kubectl
# Environment: STREAM_MB (default 200), GROWTH_SIZES (default "500 2000 8000 32000").
set -eu
usage="usage: commands.sh zorvanctl demo-kubectl"
zorvanctl=$(realpath "${1:?$usage}")
demo_kubectl=$(realpath "${2:?$usage}")
. "$(dirname "$0")/stand_in.sh"

# A document of 1000-byte lines, repeated up to the size asked for.
mkdir "$scratch/templates"
mv templates/*.yaml "$scratch/templates/"
awk -v total="${STREAM_MB:-200}" 'BEGIN {
  line = sprintf("%0992d", 0)
  print "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: big\n  namespace: zorvan\ndata:"
  for (i = 0; i < total * 1048; ++i) printf "  k%d: %s\n", i, line
}' > templates/zorvan-virtualhosts.yaml
size=$(stat -c %s templates/zorvan-virtualhosts.yaml)
start=$(now)
cat templates/zorvan-virtualhosts.yaml | cat > /dev/null
cat_seconds=$(echo "$(now) - $start" | bc)
measure apply --settings virtualhosts
echo "stream of $size bytes: cat | cat ${cat_seconds}s, zorvanctl ${seconds}s," \
  "throughput ratio $(echo "scale=3; $cat_seconds / $seconds" | bc)," \
  "peak $((peak_kb / 1024)) MB = $(echo "scale=2; $peak_kb * 1024 / $size" | bc) x the file"
# The same command with an empty template: the fixed cost of its other
# kubectl calls, which the stream's own throughput leaves out.
stream_seconds=$seconds
: > templates/zorvan-virtualhosts.yaml
measure apply --settings virtualhosts
echo "  without the fixed cost of the other kubectl calls (${seconds}s):" \
  "throughput ratio $(echo "scale=3; $cat_seconds / ($stream_seconds - $seconds)" | bc)"
rm templates/zorvan-virtualhosts.yaml
mv "$scratch/templates/"*.yaml templates/

# The bundle's overrides with its environments repeated up to n.
overrides_for() {
  awk -v n="$1" '
    /^envs:/ { in_envs = 1; print; next }
    in_envs && /^[^ -]/ { in_envs = 0; for (i = 0; i < n; ++i) { e = env; gsub(/name: test/, "name: env" i, e); printf "%s", e } }
    in_envs { if (/^- name: test/) taking = 1; else if (/^- /) taking = 0; if (taking) env = env $0 "\n"; next }
    { print }' overrides.yaml
}
echo "growth (apply --all-envs):"
growth_header
for n in ${GROWTH_SIZES:-500 2000 8000 32000}; do
  overrides_for "$n" > "$scratch/overrides-$n.yaml"
  measure apply --all-envs -f "$scratch/overrides-$n.yaml"
  growth_row "$n"
done

#!/bin/sh
# A large plain manifest (one template file) rendered by "zorvanctl apply"
# and piped into a stand-in kubectl that only reads it, beside
# "cat FILE | cat > /dev/null". Prints both times, the throughput ratio and
# zorvanctl's peak memory against the file's size.
# Usage: stream.sh BUILD/zorvanctl BUILD/tools/demo-cluster/demo-kubectl [MEGABYTES]
set -eu
zorvanctl=$(realpath "${1:?usage: stream.sh zorvanctl demo-kubectl [megabytes]}")
demo_kubectl=$(realpath "${2:?usage: stream.sh zorvanctl demo-kubectl [megabytes]}")
megabytes=${3:-200}
bundle=$(cd "$(dirname "$0")/../../bundle" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
# The stand-in answers every query like the demo cluster and, once set up,
# reads the manifest of "apply" without looking at it.
cat > "$scratch/bin/kubectl" <<SCRIPT
#!/bin/sh
if [ "\$1" = apply ] && [ -n "\${STREAM_ONLY:-}" ]; then exec cat > /dev/null; fi
exec "$demo_kubectl" "\$@"
SCRIPT
chmod +x "$scratch/bin/kubectl"
ln -s "$demo_kubectl" "$scratch/bin/oc"
export ZORVAN_DEMO_CLUSTER="$scratch/cluster" PATH="$scratch/bin:$PATH"

cp -r "$bundle" "$scratch/bundle"
cd "$scratch/bundle"
"$demo_kubectl" demo-init > /dev/null
"$zorvanctl" init > /dev/null 2>&1
rm -f templates/*.yaml
# A document of 1000-byte lines, repeated up to the size asked for.
awk -v total="$megabytes" 'BEGIN {
  line = sprintf("  key: %0990d", 0)
  print "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: big\n  namespace: zorvan\ndata:"
  for (i = 0; i < total * 1048; ++i) printf "  k%d: %s\n", i, substr(line, 8)
}' > templates/zorvan-virtualhosts.yaml
size=$(stat -c %s templates/zorvan-virtualhosts.yaml)

now() { date +%s.%N; }
start=$(now)
cat templates/zorvan-virtualhosts.yaml | cat > /dev/null
cat_seconds=$(echo "$(now) - $start" | bc)
start=$(now)
STREAM_ONLY=1 /usr/bin/time -f %M -o "$scratch/peak" "$zorvanctl" apply --settings virtualhosts > /dev/null 2> "$scratch/err" || { cat "$scratch/err" >&2; exit 1; }
zorvanctl_seconds=$(echo "$(now) - $start" | bc)
peak_kb=$(cat "$scratch/peak")
echo "stream: $size bytes; cat | cat ${cat_seconds}s; zorvanctl apply ${zorvanctl_seconds}s" \
  "(throughput ratio $(echo "scale=3; $cat_seconds / $zorvanctl_seconds" | bc));" \
  "peak $((peak_kb / 1024)) MB = $(echo "scale=2; $peak_kb * 1024 / $size" | bc) x the file"

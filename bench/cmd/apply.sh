#!/bin/sh
# "zorvanctl apply" on the example bundle against the demo cluster, beside the
# same kubectl calls replayed alone (same arguments, same input, one after the
# other): wall time of each, in interleaved repetitions; prints the medians,
# the ratio of the medians and the range of the ratios of the repetitions.
# Usage: apply.sh BUILD/zorvanctl BUILD/tools/demo-cluster/demo-kubectl [RUNS]
set -eu
usage="usage: apply.sh zorvanctl demo-kubectl [runs]"
zorvanctl=$(realpath "${1:?$usage}")
demo_kubectl=$(realpath "${2:?$usage}")
runs=${3:-15}
bundle=$(cd "$(dirname "$0")/../../bundle" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/record"
ln -s "$demo_kubectl" "$scratch/bin/kubectl"
ln -s "$demo_kubectl" "$scratch/bin/oc"
export ZORVAN_DEMO_CLUSTER="$scratch/cluster"
cp -r "$bundle" "$scratch/bundle"
cd "$scratch/bundle"
"$demo_kubectl" demo-init > /dev/null
PATH="$scratch/bin:$PATH" "$zorvanctl" init > /dev/null 2>&1

# One apply through a kubectl that records each call's arguments and input.
cat > "$scratch/record/kubectl" <<SCRIPT
#!/bin/sh
n=\$(ls "$scratch/record" | grep -c '\.args\$' || true)
for arg; do printf '%s\n' "\$arg"; done > "$scratch/record/\$n.args"
cat > "$scratch/record/\$n.in"
exec "$demo_kubectl" "\$@" < "$scratch/record/\$n.in"
SCRIPT
chmod +x "$scratch/record/kubectl"
PATH="$scratch/record:$PATH" "$zorvanctl" apply > /dev/null 2>&1

# The replay: the recorded calls as one script of plain demo-kubectl runs.
calls=$(ls "$scratch/record" | grep -c '\.args$')
{
  echo "#!/bin/sh"
  call=0
  while [ "$call" -lt "$calls" ]; do
    printf '"%s"' "$demo_kubectl"
    sed "s/'/'\\\\''/g; s/.*/ '&'/" "$scratch/record/$call.args" | tr -d '\n'
    echo " < '$scratch/record/$call.in' > /dev/null 2>&1 || true"
    call=$((call + 1))
  done
} > "$scratch/replay"
chmod +x "$scratch/replay"

now() { date +%s%N; }
elapsed_ms() {
  start=$(now)
  "$@" > /dev/null 2>&1
  echo "$((($(now) - start) / 1000000))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

run=0
: > "$scratch/times"
while [ "$run" -lt "$runs" ]; do
  # Alternate which goes first, so that neither always meets the other's wake.
  if [ $((run % 2)) -eq 0 ]; then
    ours=$(PATH="$scratch/bin:$PATH" elapsed_ms "$zorvanctl" apply)
    replay=$(elapsed_ms "$scratch/replay")
  else
    replay=$(elapsed_ms "$scratch/replay")
    ours=$(PATH="$scratch/bin:$PATH" elapsed_ms "$zorvanctl" apply)
  fi
  echo "$ours $replay" >> "$scratch/times"
  run=$((run + 1))
done
ours=$(cut -d' ' -f1 "$scratch/times" | median)
replay=$(cut -d' ' -f2 "$scratch/times" | median)
spread=$(awk '{ r = $1 / $2; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
  END { printf "%.2f-%.2f", lo, hi }' "$scratch/times")
echo "apply on the example bundle ($calls kubectl calls), $runs interleaved runs, load $(cut -d' ' -f1-3 /proc/loadavg):"
echo "  zorvanctl apply ${ours} ms / calls replayed ${replay} ms: $(echo "scale=2; $ours / $replay" | bc) (runs $spread)"

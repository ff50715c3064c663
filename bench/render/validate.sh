#!/bin/sh
# validate against a render of the same overrides: the bench bundle with N
# environments and N virtual hosts (default 2000), "template apply
# --all-envs" and "validate" run by turns, REPEAT times each (default 5);
# prints the median wall time of each and their ratio. No cluster is asked.
# Usage: validate.sh BUILD/zorvanctl [N]
set -eu
zorvanctl=$(realpath "${1:?usage: validate.sh zorvanctl [N]}")
n=${2:-2000}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$here/../../bundle" "$scratch/bundle"
cd "$scratch/bundle"
rm -rf templates config
cp -r "$here/bundle/templates" "$here/bundle/config" .
"$here/overrides.sh" "$n" > overrides-bench.yaml
# The diagnostic set, which validate renders too, needs its key file.
printf 'diagnostic:\n  serviceAccountPath: keys/demo-org-components.json\n' >> overrides-bench.yaml

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for i in $(seq "${REPEAT:-5}"); do
  start=$(now)
  "$zorvanctl" template apply --all-envs -f overrides-bench.yaml > /dev/null 2> "$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  echo "$(now) - $start" | bc >> "$scratch/render"
  start=$(now)
  # Findings (status 1) are expected: the bench templates and values were
  # not written for the bundle's definitions; only a failure to run stops.
  status=0
  "$zorvanctl" validate -f overrides-bench.yaml > "$scratch/findings" 2> "$scratch/err" || status=$?
  [ "$status" -le 1 ] || { cat "$scratch/findings" "$scratch/err" >&2; exit 1; }
  echo "$(now) - $start" | bc >> "$scratch/validate"
done
render=$(median < "$scratch/render")
validate=$(median < "$scratch/validate")
echo "validate against render, $n environments and virtual hosts (median of ${REPEAT:-5}, load $(cut -d' ' -f1-3 /proc/loadavg)):"
echo "  render    ${render} s"
echo "  validate  ${validate} s"
echo "  ratio     $(echo "scale=2; $validate / $render" | bc)"
echo "  findings  $(wc -l < "$scratch/findings")"

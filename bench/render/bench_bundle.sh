#!/bin/sh
# Renders the bench bundle (bench/render/bundle: 20 environment and virtual
# host templates) with "apply --all-envs" for N environments and N virtual
# hosts, the stand-in kubectl reading the stream: time, peak memory and the
# cost of each added environment at every N.
# Usage: bench_bundle.sh BUILD/zorvanctl BUILD/tools/demo-cluster/demo-kubectl [KEEP_DIR]
# With KEEP_DIR, the overrides of each N and the stream printed by
# --print-yaml are kept there (overrides-N.yaml, stream-N.yaml), to compare
# with another renderer.
# Environment: GROWTH_SIZES (default "500 2000 8000 32000").
set -eu
usage="usage: bench_bundle.sh zorvanctl demo-kubectl [keep-dir]"
zorvanctl=$(realpath "${1:?$usage}")
demo_kubectl=$(realpath "${2:?$usage}")
keep=${3:+$(realpath "$3")}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/stand_in.sh"
rm -rf templates config
cp -r "$here/bundle/templates" "$here/bundle/config" .

echo "bench bundle (apply --all-envs, N environments and N virtual hosts):"
growth_header
for n in ${GROWTH_SIZES:-500 2000 8000 32000}; do
  overrides="$scratch/overrides-$n.yaml"
  "$here/overrides.sh" "$n" > "$overrides"
  if [ -n "$keep" ]; then
    cp "$overrides" "$keep/"
    output="$keep/stream-$n.yaml"
    measure apply --all-envs --print-yaml -f "$overrides"
    output=/dev/null
  fi
  measure apply --all-envs -f "$overrides"
  growth_row "$n"
done

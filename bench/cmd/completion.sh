#!/bin/sh
# Whole-process time of a completion request for the environment names of a
# large overrides file (what the shell waits for after "--env <tab>"), beside
# the root command list, which reads no file.
# Usage: completion.sh BUILD/zorvanctl
# Environment: ENVIRONMENTS (default 1000).
set -eu
zorvanctl=$(realpath "${1:?usage: completion.sh path/to/zorvanctl}")
count=${ENVIRONMENTS:-1000}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
overrides="$scratch/overrides.yaml"
{
  printf 'namespace: zorvan\norg: big-org\nk8sCluster: {name: c, region: r}\nenvs:\n'
  i=0
  while [ "$i" -lt "$count" ]; do
    printf '  - name: env-%d\n    serviceAccountPaths:\n      runtime: ./sa/runtime-%d.json\n' "$i" "$i"
    printf '      synchronizer: ./sa/sync-%d.json\n    httpProxy: {scheme: HTTP, host: proxy-%d, port: 3128}\n' \
      "$i" "$i"
    i=$((i + 1))
  done
} > "$overrides"

found=$("$zorvanctl" __complete apply -f "$overrides" --env "" | wc -l)
[ "$found" -eq $((count + 1)) ] || { echo "expected $count names, got $((found - 1))" >&2; exit 1; }

echo "completion with $count environments ($(wc -c < "$overrides") bytes of overrides)"
hyperfine --shell=none --warmup 10 --runs 200 \
  -n commands "$zorvanctl __complete" \
  -n "env names" "$zorvanctl __complete apply -f $overrides --env e"

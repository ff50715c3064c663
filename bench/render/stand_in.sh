# Sourced by the whole-command scripts: a scratch copy of the example bundle,
# initialised on the demo cluster, with a stand-in kubectl on PATH that answers
# like the demo cluster but, when STREAM_ONLY is set, only reads what "apply"
# pipes into it. Expects zorvanctl and demo_kubectl (absolute paths); leaves
# the working directory in the scratch bundle and sets scratch.
bundle=$(cd "$(dirname "$0")/../../bundle" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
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

now() { date +%s.%N; }
# Runs zorvanctl with the stand-in reading the manifest, its standard output
# going to $output (default /dev/null); sets seconds and peak_kb.
measure() {
  start=$(now)
  STREAM_ONLY=1 /usr/bin/time -f %M -o "$scratch/peak" "$zorvanctl" "$@" > "${output:-/dev/null}" 2> "$scratch/err" ||
    { cat "$scratch/err" >&2; exit 1; }
  seconds=$(echo "$(now) - $start" | bc)
  peak_kb=$(cat "$scratch/peak")
}

# Prints the header of a growth table; growth_row N then prints the figures
# of the last measure at N and the cost of each environment added since the
# previous row.
growth_header() {
  echo "  N      seconds  peak MB  ms per env  KB per env"
  previous_n=0
}
growth_row() {
  if [ "$previous_n" -gt 0 ]; then
    per_ms=$(echo "scale=3; ($seconds - $previous_seconds) * 1000 / ($1 - $previous_n)" | bc)
    per_kb=$(echo "scale=2; ($peak_kb - $previous_kb) / ($1 - $previous_n)" | bc)
  else
    per_ms=-; per_kb=-
  fi
  printf '  %-6s %-8s %-8s %-11s %s\n' "$1" "$seconds" "$((peak_kb / 1024))" "$per_ms" "$per_kb"
  previous_n=$1 previous_seconds=$seconds previous_kb=$peak_kb
}

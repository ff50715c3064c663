# Sourced by the benchmark scripts: two commands measured side by side, in
# interleaved repetitions so that both meet the same load of a shared machine.
#
#   side_by_side LABEL RUNS BATCH "OURS" "BASE"
#
# runs each command line (through sh) BATCH times per repetition, the order
# of the two alternating, and prints the medians of the repetitions' wall
# times, the ratio of the medians (ours / base) and the range of the
# repetitions' own ratios; sets ours_ms, base_ms, ratio_median.

side_by_side_ms() {
  start=$(date +%s%N)
  sh -c "i=0; while [ \$i -lt $1 ]; do $2 || exit 1; i=\$((i + 1)); done" > /dev/null 2>&1 ||
    { echo "failed: $2" >&2; sh -c "$2" > /dev/null; exit 1; }
  echo $((($(date +%s%N) - start) / 1000))
}

side_by_side() {
  label=$1 runs=$2 batch=$3 ours_command=$4 base_command=$5
  times=$(mktemp)
  run=0
  while [ "$run" -lt "$runs" ]; do
    if [ $((run % 2)) -eq 0 ]; then
      ours=$(side_by_side_ms "$batch" "$ours_command")
      base=$(side_by_side_ms "$batch" "$base_command")
    else
      base=$(side_by_side_ms "$batch" "$base_command")
      ours=$(side_by_side_ms "$batch" "$ours_command")
    fi
    echo "$ours $base" >> "$times"
    run=$((run + 1))
  done
  set -- $(awk -v batch="$batch" '
    { ours[NR] = $1; base[NR] = $2; r[NR] = $1 / $2 }
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    END {
      o = median(ours, NR); b = median(base, NR); lo = hi = r[1]
      for (i = 2; i <= NR; ++i) { if (r[i] < lo) lo = r[i]; if (r[i] > hi) hi = r[i] }
      printf "%.3f %.3f %.2f %.2f %.2f\n", o / batch / 1000, b / batch / 1000, o / b, lo, hi
    }' "$times")
  rm -f "$times"
  ours_ms=$1 base_ms=$2 ratio_median=$3
  echo "  $label: $3 ($1 ms / $2 ms; repetitions $4-$5)"
}

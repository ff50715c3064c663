#!/bin/sh
# Whole-process time of the commands that do no cluster work, beside a plain
# C++ program that only prints a line. Usage: startup.sh BUILD/zorvanctl
set -eu
zorvanctl=${1:?usage: startup.sh path/to/zorvanctl}
baseline=$(dirname "$zorvanctl")/bench-tools/startup_baseline
hyperfine --shell=none --warmup 20 --runs 300 --export-markdown "$(dirname "$zorvanctl")/startup.md" \
  -n baseline "$baseline" \
  -n version "$zorvanctl version" \
  -n encode "$zorvanctl encode --org o --env e"

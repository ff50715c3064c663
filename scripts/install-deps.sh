#!/bin/sh
# Installs every package needed to build and test zorvanctl on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -eu

packages="
  build-essential cmake ninja-build pkg-config git
  g++ clang clang-format clang-tidy libclang-rt-14-dev
  libyaml-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  openssl ca-certificates hyperfine bc time unicode-data ccache
  zsh fish
"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi

# The schema check of the bundle's manifests (tests/schema) runs on node with
# the packages pinned in its package-lock.json. The machine may carry its own
# node; Debian's is installed only when there is none.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends nodejs npm
fi
schema_dir="$(dirname "$0")/../tests/schema"
if ! cmp -s "$schema_dir/package-lock.json" "$schema_dir/node_modules/.installed-lock.json"; then
  (cd "$schema_dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$schema_dir/package-lock.json" "$schema_dir/node_modules/.installed-lock.json"
fi

#!/bin/sh
# Installs every package needed to build and test zorvanctl on Debian 12.
# Safe to run again: apt-get skips what is already installed.
set -eu

packages="
  build-essential cmake ninja-build pkg-config git
  g++ clang clang-format libclang-rt-14-dev
  libyaml-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libcpp-httplib-dev
  openssl ca-certificates hyperfine unicode-data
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

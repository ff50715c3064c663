#!/bin/sh
# Builds zorvanctl and shows it at work.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
ninja -C build/gcc zorvanctl
./build/gcc/zorvanctl --help
./build/gcc/zorvanctl version

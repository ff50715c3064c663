#!/bin/sh
# Builds zorvanctl and the demo cluster, then runs the main job on the
# bundled example: init, apply and check-ready against a fresh simulated
# cluster, then diff before and after changing one override (see
# scripts/demo-cluster.sh).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/gcc -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
ninja -C build/gcc zorvanctl demo-kubectl
./build/gcc/zorvanctl version
./scripts/demo-cluster.sh build/gcc/zorvanctl build/gcc/tools/demo-cluster/demo-kubectl

#!/bin/sh
# Shows the installer's whole flow on a simulated cluster: starts a fresh demo
# cluster (demo-kubectl, a stand-in for kubectl and oc that only keeps objects
# in a directory), then runs "zorvanctl init", "zorvanctl apply",
# "zorvanctl check-ready" and "zorvanctl diff" (before and after changing one
# override in a copy of the overrides) in the bundle directory with the
# stand-ins first on the PATH. Nothing here reaches a real cluster or the
# Cumora platform (the example overrides turn the platform checks off).
#
# Usage: scripts/demo-cluster.sh ZORVANCTL DEMO_KUBECTL [STATE_DIR]
#   ZORVANCTL     the built zorvanctl
#   DEMO_KUBECTL  the built demo-kubectl (tools/demo-cluster)
#   STATE_DIR     where the demo cluster is kept; kept after the run when
#                 given, else a scratch directory removed at the end
# DEMO_INIT_OPTIONS passes options to "demo-kubectl demo-init"
# (--with-istio, --openshift).
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 ZORVANCTL DEMO_KUBECTL [STATE_DIR]" >&2
  exit 2
fi
zorvanctl=$(realpath "$1")
demo_kubectl=$(realpath "$2")
bundle=$(cd "$(dirname "$0")/../bundle" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$demo_kubectl" "$scratch/bin/kubectl"
ln -s "$demo_kubectl" "$scratch/bin/oc"

ZORVAN_DEMO_CLUSTER=${3:-$scratch/cluster}
export ZORVAN_DEMO_CLUSTER
PATH="$scratch/bin:$PATH"
export PATH

step() {
  printf '\n=== %s\n' "$*"
}

step "demo-kubectl demo-init ${DEMO_INIT_OPTIONS:-}"
# shellcheck disable=SC2086 # the options are words
"$demo_kubectl" demo-init ${DEMO_INIT_OPTIONS:-}

cd "$bundle"
step "zorvanctl init"
"$zorvanctl" init
step "zorvanctl apply"
"$zorvanctl" apply
step "zorvanctl check-ready"
"$zorvanctl" check-ready
step "zorvanctl diagnostic apply"
"$zorvanctl" diagnostic apply

# diff exits as kubectl diff does: 0 nothing would change, 1 something would.
diff_status() {
  status=0
  "$zorvanctl" diff "$@" || status=$?
  echo "exit status $status"
}
step "zorvanctl diff --org (nothing changed since apply)"
diff_status --org
[ "$status" -eq 0 ]
step "zorvanctl diff --org with connectAgent.replicaCountMin 2 in a copy of the overrides"
sed 's/^connectAgent:$/connectAgent:\n  replicaCountMin: 2/' overrides.yaml >"$scratch/overrides-changed.yaml"
diff_status --org -f "$scratch/overrides-changed.yaml"
[ "$status" -eq 1 ]

step "what the demo cluster holds"
kubectl get crd
for namespace in zorvan-system zorvan; do
  kubectl get deployments -n "$namespace" -o name
done
for kind in zorvanorganizations zorvanenvironments zorvandatastores zorvantelemetries zorvanredis zorvanroutes; do
  kubectl get "$kind" -n zorvan -o name
done
step "done"

#!/bin/sh
# Prints an overrides file for the bench bundle with N environments and N
# virtual hosts. Usage: overrides.sh N
set -eu
n=${1:?usage: overrides.sh N}
cat <<HEAD
org: bench-org-with-a-long-name
instanceID: bench-instance-1
validateOrg: false
validateServiceAccounts: false
k8sCluster:
  name: bench-cluster
cumora:
  workloadIdentityEnabled: "true"
runtime:
  envVars:
    log-level: debug
    region-hint: ""
HEAD
for key in kms kvm; do
  echo "${key}EncryptionKey: \"b3JnLWtleS0wMDAwMDAwMQ==\""
done
awk -v n="$n" 'BEGIN {
  # Base64 of 16-byte texts, one per remainder of 8.
  split("a2V5LW51bWJlci0wMDAwMA== a2V5LW51bWJlci0wMDAwMQ== a2V5LW51bWJlci0wMDAwMg== a2V5LW51bWJlci0wMDAwMw== a2V5LW51bWJlci0wMDAwNA== a2V5LW51bWJlci0wMDAwNQ== a2V5LW51bWJlci0wMDAwNg== a2V5LW51bWJlci0wMDAwNw==", keys, " ")
  print "envs:"
  for (i = 0; i < n; ++i) {
    printf "- name: env-%d\n", i
    if (i % 3 == 0) printf "  pollInterval: %d\n", 10 + i % 50
    if (i % 5 == 0) printf "  httpProxy:\n    scheme: https\n    host: proxy-%d.internal\n    port: 443\n", i
    printf "  serviceAccountPaths:\n"
    printf "    runtime: keys/env-%d-runtime.json\n    synchronizer: keys/env-%d-sync.json\n    ridu: keys/env-%d-ridu.json\n", i, i, i
    if (i % 4 != 1) {
      printf "  kmsEncryptionKey: \"%s\"\n", keys[i % 8 + 1]
      printf "  kvmEncryptionKey: \"%s\"\n", keys[(i + 3) % 8 + 1]
      printf "  cacheEncryptionKey: \"%s\"\n", keys[(i + 5) % 8 + 1]
    }
  }
  print "virtualhosts:"
  for (i = 0; i < n; ++i) {
    if (i % 50 == 0) printf "- name: \"*\"\n"; else printf "- name: Api-%d.Example.com\n", i
    printf "  sslCertPath: certs/host-%d.crt\n  sslKeyPath: certs/host-%d.key\n", i, i
    if (i % 7 == 0) printf "  caCertPath: certs/ca-%d.crt\n", i
    if (i % 6 == 0) printf "  sslSecret: host-%d-secret\n", i
    if (i % 9 == 0) printf "  tlsMode: MUTUAL\n"
    if (i % 2 == 0) printf "  minTLSProtocolVersion: \"1.2\"\n"
    if (i % 3 == 0) printf "  maxTLSProtocolVersion: \"1.3\"\n"
    if (i % 4 == 0) printf "  connectTimeout: %d\n", 5 + i % 20
    printf "  selector:\n    app: zorvan-ingress\n"
    if (i % 2 == 1) printf "    zone: z%d\n", i % 3
    if (i % 5 == 0) printf "  additionalGateways:\n  - zorvan-ingress\n  - extra-gw-%d\n", i % 4
  }
}'

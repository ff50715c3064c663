/*
 * Supplies the fixed texts and input files that the end-to-end tests share. WriteSmallBundle puts
 * two values files, templates and plugin manifests into a scenario, while the string constants
 * serve as scripted kubectl answers, as the calls being answered or as expected output. Tests call
 * WriteSmallBundle first and then write a file again where they need other content.
 */
#include "small_bundle.h"

namespace zorvan::e2e {

// The extern declarations in the header give these constants external linkage. Use them from
// inside functions: a namespace-scope initializer in another file may run before they are
// constructed.
const std::string kCertManagerCrds =
    "certificates.cert-manager.io\nclusterissuers.cert-manager.io\nissuers.cert-manager.io\n";
// Each name ends with a newline, so lists join with a plain +: kCertManagerCrds + kOperatorCrds
// makes 3 + 7 = 10 lines.
const std::string kOperatorCrds =
    "zorvandatastores.zorvan.io\nzorvandeployments.zorvan.io\nzorvanenvironments.zorvan.io\n"
    "zorvanorganizations.zorvan.io\nzorvanroutes.zorvan.io\nzorvantelemetries.zorvan.io\n"
    "cassandradatareplications.zorvan.io\n";
const std::string kIstioCrds =
    "destinationrules.networking.istio.io\ngateways.networking.istio.io\nvirtualservices.networking.istio."
    "io\n";
const std::string kOpenShiftCrds = "securitycontextconstraints.security.openshift.io\n";

const std::string kParsing = "Parsing file: config/values.yaml\nParsing file: overrides.yaml\n";
const std::string kContext = "kubectl config current-context";
const std::string kGetCrd = "kubectl get crd";

void WriteSmallBundle(Scenario& scenario) {
  scenario.WriteFile("config/values.yaml",
                     "namespace: zorvan\n"
                     "org: default-org\n"
                     "cumora:\n  workloadIdentityEnabled: \"TRUE\"\n"
                     "cassandra:\n  replicaCount: 3\n");
  // Both files set org; the names the tests expect, such as my-org-dev-, follow this one.
  scenario.WriteFile("overrides.yaml",
                     "org: my-org\n"
                     "envs:\n  - name: dev\n  - name: test\n"
                     "virtualhosts:\n  - name: default\n"
                     "cassandra:\n  restore:\n    enabled: \"true\"\n");
  scenario.WriteFile("templates/zorvan-init.yaml", "kind: Namespace\nname: {{.Namespace}}");
  scenario.WriteFile("templates/zorvan-peerauthentication.yaml", "kind: PeerAuthentication");
  scenario.WriteFile("templates/zorvan-organization.yaml",
                     "kind: ZorvanOrganization\nname: {{OrgScopeEncodedName .Org}}");
  // As a Go template this gives dev and test a document each, opened by its own "---" line.
  scenario.WriteFile("templates/zorvan-environments.yaml",
                     "{{- range .Environments}}\n---\nkind: ZorvanEnvironment\nname: {{.Name}}{{end}}");
  scenario.WriteFile("templates/zorvan-datastore.yaml",
                     "kind: ZorvanDatastore\nrestore: {{.Cassandra.Restore.Enabled}}");
  scenario.WriteFile("templates/zorvan-telemetries.yaml", "kind: ZorvanTelemetry");
  scenario.WriteFile("templates/zorvan-redis.yaml", "kind: ZorvanRedis");
  // Nothing separates the entries, which suits the single virtual host in overrides.yaml; a second
  // would continue on the first one's name line.
  scenario.WriteFile("templates/zorvan-virtualhosts.yaml",
                     "{{- range .Virtualhosts}}kind: ZorvanRoute\nname: {{.Name}}{{end}}");
  scenario.WriteFile("plugins/zorvan-operators/preinit.yaml", "---\nkind: CustomResourceDefinition");
  scenario.WriteFile("plugins/zorvan-operators/zorvan-operators.yaml",
                     "kind: Deployment\norlan: {{.OrlanInstalled}}");
  scenario.WriteFile("plugins/istiod/istiod.yaml", "---\nkind: ConfigMap");
  scenario.WriteFile("plugins/istiod/zorvan-envoyfilter.yaml", "kind: EnvoyFilter");
  scenario.WriteFile("plugins/open-shift/scc.yaml", "kind: SecurityContextConstraints");
  scenario.WriteFile("plugins/diagnostic/collector.yaml",
                     "kind: DaemonSet\nnamespace: {{.ZorvanDiagnosticCollectorNamespace}}");
}

}  // namespace zorvan::e2e

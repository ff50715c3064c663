/*
 * Puts a demo cluster's starting state on disk. RunDemoInit checks the options, prepares the
 * directory, opens the cluster, and then resolves, timestamps and saves the seed objects one by
 * one. The objects are built in memory as plain JSON and become manifests only through
 * ResolveManifest. The first failure ends the run, and objects saved before it stay on disk.
 */
#include "seed.h"

#include <fstream>
#include <system_error>

#include "cluster.h"
#include "commands.h"
#include "log/output.h"
#include "manifest.h"

namespace zorvan::demo {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json NamespaceObject(const std::string& name) {
  return json{{"apiVersion", "v1"}, {"kind", "Namespace"}, {"metadata", {{"name", name}}}};
}

// Builds a CustomResourceDefinition whose schema names no fields and preserves unknown ones, so it
// does not restrict what a custom resource of the kind may contain.
json Definition(const std::string& group, const std::string& kind, const std::string& plural, bool namespaced,
                const std::vector<std::string>& versions) {
  json served = json::array();
  // Every version is served, but only the last is the storage version, as Kubernetes wants exactly
  // one. For "v1alpha3", "v1beta1" that is "v1beta1". The list must not be empty, or no version
  // would be marked.
  for (size_t i = 0; i < versions.size(); ++i) {
    served.push_back(
        {{"name", versions[i]},
         {"served", true},
         {"storage", i + 1 == versions.size()},
         {"schema",
          {{"openAPIV3Schema", {{"type", "object"}, {"x-kubernetes-preserve-unknown-fields", true}}}}}});
  }
  // The singular is the kind in lower case: "ClusterIssuer" gives "clusterissuer". The plural is
  // passed in, because it cannot be derived that simply.
  std::string singular = kind;
  for (char& c : singular) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Kubernetes requires a definition to be named plural.group, as in
  // "certificates.cert-manager.io".
  return json{
      {"apiVersion", "apiextensions.k8s.io/v1"},
      {"kind", "CustomResourceDefinition"},
      {"metadata", {{"name", plural + "." + group}}},
      {"spec",
       {{"group", group},
        {"names", {{"kind", kind}, {"listKind", kind + "List"}, {"plural", plural}, {"singular", singular}}},
        {"scope", namespaced ? "Namespaced" : "Cluster"},
        {"versions", std::move(served)}}}};
}

json CertManagerDeployment(const std::string& name) {
  // One set of labels serves the deployment, its selector and its pod template. Selector and
  // template must agree, or an API server refuses the deployment.
  const json labels = {{"app.kubernetes.io/name", name}, {"app.kubernetes.io/instance", "cert-manager"}};
  return json{
      {"apiVersion", "apps/v1"},
      {"kind", "Deployment"},
      {"metadata", {{"name", name}, {"namespace", "cert-manager"}, {"labels", labels}}},
      {"spec",
       {{"replicas", 1},
        {"selector", {{"matchLabels", labels}}},
        {"template",
         {{"metadata", {{"labels", labels}}},
          {"spec",
           {{"containers",
             json::array({{{"name", name},
                           {"image", "registry.example.com/cert-manager/" + name + ":demo"}}})}}}}}}}};
}

// The order is the order of saving: namespaces come first, so "cert-manager" is stored before the
// deployments that live in it.
std::vector<json> SeedObjects(bool with_istio, bool openshift) {
  std::vector<json> objects;
  for (const char* name : {"default", "kube-system", "kube-public", "kube-node-lease", "cert-manager"}) {
    objects.push_back(NamespaceObject(name));
  }
  objects.push_back(Definition("cert-manager.io", "Certificate", "certificates", true, {"v1"}));
  objects.push_back(Definition("cert-manager.io", "ClusterIssuer", "clusterissuers", false, {"v1"}));
  objects.push_back(Definition("cert-manager.io", "Issuer", "issuers", true, {"v1"}));
  for (const char* name : {"cert-manager", "cert-manager-cainjector", "cert-manager-webhook"}) {
    objects.push_back(CertManagerDeployment(name));
  }
  if (with_istio) {
    // Plurals are spelled out because they are irregular: "Gateway" gives "gateways", but
    // "ServiceEntry" gives "serviceentries".
    for (const auto& [kind, plural] :
         std::vector<std::pair<std::string, std::string>>{{"DestinationRule", "destinationrules"},
                                                          {"Gateway", "gateways"},
                                                          {"VirtualService", "virtualservices"},
                                                          {"EnvoyFilter", "envoyfilters"},
                                                          {"ServiceEntry", "serviceentries"},
                                                          {"Sidecar", "sidecars"}}) {
      objects.push_back(Definition("networking.istio.io", kind, plural, true, {"v1alpha3", "v1beta1"}));
    }
    for (const auto& [kind, plural] : std::vector<std::pair<std::string, std::string>>{
             {"PeerAuthentication", "peerauthentications"},
             {"AuthorizationPolicy", "authorizationpolicies"},
             {"RequestAuthentication", "requestauthentications"}}) {
      objects.push_back(Definition("security.istio.io", kind, plural, true, {"v1beta1"}));
    }
  }
  if (openshift) {
    // Cluster-scoped, like ClusterIssuer above; the other definitions here are namespaced.
    objects.push_back(Definition("security.openshift.io", "SecurityContextConstraints",
                                 "securitycontextconstraints", false, {"v1"}));
  }
  return objects;
}

// Accepts a directory that carries the marker file, is empty or does not exist yet, and refuses
// any other.
Status PrepareDirectory(const fs::path& root) {
  std::error_code error;
  if (fs::exists(root / kMarkerFile, error)) {
    // The marker stays in place, so the directory is still recognised if a later step fails and
    // the command is run again.
    fs::remove_all(root / "objects", error);
    if (error) return Error("unable to clear " + root.string() + ": " + error.message());
    return Ok();
  }
  // The marker was ruled out above, so contents found here belong to something else and must not
  // be touched.
  if (fs::exists(root, error) && !fs::is_empty(root, error)) {
    return Error("refusing to start a demo cluster in " + root.string() +
                 ": the directory is not empty and holds no demo cluster");
  }
  fs::create_directories(root, error);
  if (error) return Error("unable to create " + root.string() + ": " + error.message());
  // Written before any object, so a run that stops halfway leaves a directory the next run may
  // clear.
  std::ofstream marker(root / kMarkerFile);
  marker << "State of a simulated cluster kept by demo-kubectl. Not a real cluster.\n";
  if (!marker) return Error("unable to write " + (root / kMarkerFile).string());
  return Ok();
}

}  // namespace

int RunDemoInit(const fs::path& root, const std::vector<std::string>& options) {
  bool with_istio = false;
  bool openshift = false;
  // All options are checked before the directory is touched, so a mistyped one does not cost an
  // existing cluster its objects.
  for (const std::string& option : options) {
    if (option == "--with-istio") {
      with_istio = true;
    } else if (option == "--openshift") {
      openshift = true;
    } else {
      return Fail("unknown option for demo-init: " + option + " (known: --with-istio, --openshift)");
    }
  }
  // Must come before Cluster::Open, so that the cluster is opened on a directory already cleared
  // of old objects.
  if (Status prepared = PrepareDirectory(root); !prepared) return Fail(prepared.error().message());
  Result<Cluster> cluster = Cluster::Open(root);
  if (!cluster) return Fail(cluster.error().message());
  // Seed objects are resolved with a default-constructed invocation; the options of this command
  // only choose which objects there are.
  const Invocation none;
  for (const json& object : SeedObjects(with_istio, openshift)) {
    Result<Manifest> manifest = ResolveManifest(*cluster, object, none);
    if (!manifest) return Fail(manifest.error().message());
    // Set here because Save writes the object exactly as it is given and adds no timestamp of its
    // own.
    manifest->object["metadata"]["creationTimestamp"] = NowTimestamp();
    if (Status saved = cluster->store().Save(manifest->key, manifest->object); !saved) {
      return Fail(saved.error().message());
    }
    // Definitions are passed on to the open cluster once they are safely saved; namespaces and
    // deployments need no such step.
    if (manifest->type.kind == DefinitionType().kind) cluster->DefinitionStored(manifest->object);
  }
  // Reached only when every object has been saved, so the message is printed for a complete
  // cluster.
  std::string summary = "demo cluster ready in " + root.string() + ": cert-manager installed";
  if (with_istio) summary += ", service mesh definitions installed";
  if (openshift) summary += ", OpenShift security context constraints known";
  log::WriteStdout(summary + "\n");
  return 0;
}

}  // namespace zorvan::demo

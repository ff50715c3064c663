/*
 * Tracks which manifest objects without a namespace were created by zorvanctl, so that a later
 * deletion can spare the others. On apply, the objects missing from the cluster are noted first,
 * the caller's apply step runs, and the ones it created are then marked. On deletion, the manifest
 * text is cut down to what may be deleted, using the mark read back from the live objects. Both
 * paths list the manifest the same way and match live objects by name, kind and API group.
 * Documents that name a namespace are never looked up or cut.
 */
#include "operations/ownership.h"

#include <algorithm>

#include "operations/manifest_objects.h"

namespace zorvan::operations {
namespace {

// A version without a slash belongs to the core group, given as an empty view: "apps/v1" yields
// "apps", "v1" yields "". The view points into the argument.
std::string_view GroupOf(std::string_view apiVersion) {
  const size_t slash = apiVersion.find('/');
  return slash == std::string_view::npos ? std::string_view() : apiVersion.substr(0, slash);
}

// Folds ASCII letters only. Passing both end iterators makes strings of different length unequal
// instead of reading past the shorter one.
bool EqualFold(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return (x >= 'A' && x <= 'Z' ? x | 0x20 : x) == (y >= 'A' && y <= 'Z' ? y | 0x20 : y);
  });
}

// Whether the live object is the one the manifest names; the version may
// differ, and kubectl matches kinds and groups in any letter case.
bool Same(const cluster::ObjectRef& live, const cluster::ObjectRef& named) {
  return live.name == named.name && EqualFold(live.kind, named.kind) &&
         EqualFold(GroupOf(live.apiVersion), GroupOf(named.apiVersion));
}

// The documents that name no namespace: namespaces and cluster-wide objects
// (and objects left to the context's namespace, which are treated alike).
struct Unscoped {
  // Runs parallel to refs: the same index is the same object in both, which OwnedPart relies on.
  std::vector<ManifestObject> objects;
  std::vector<cluster::ObjectRef> refs;
};

Result<Unscoped> UnscopedObjects(std::span<const std::string_view> stream) {
  auto listed = ListManifestObjects(stream);
  if (!listed) return listed.error().Wrap("unable to read the manifest: ");
  Unscoped unscoped;
  for (ManifestObject& object : *listed) {
    if (!object.namespaceName.empty() || object.kind.empty() || object.name.empty()) continue;
    // The strings are copied here before the next line moves the object away; swapping the two
    // would record emptied names.
    unscoped.refs.push_back({object.apiVersion, object.kind, object.name});
    unscoped.objects.push_back(std::move(object));
  }
  return unscoped;
}

// The result points into the given vector, so it must not outlive it; null means the object is not
// in the cluster.
const cluster::LiveObject* Find(const std::vector<cluster::LiveObject>& live, const cluster::ObjectRef& ref) {
  const auto found = std::find_if(live.begin(), live.end(),
                                  [&](const cluster::LiveObject& one) { return Same(one.ref, ref); });
  return found == live.end() ? nullptr : &*found;
}

std::string LeftInPlace(const cluster::ObjectRef& ref) {
  // The empty group is required so that a custom kind called Namespace in another group doesn't
  // get the namespace wording.
  const bool isNamespace = EqualFold(ref.kind, "Namespace") && GroupOf(ref.apiVersion).empty();
  std::string kind = ref.kind;
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; });
  std::string line = "leaving " + kind + " " + ref.name +
                     " in place: zorvanctl did not create it (it has no " +
                     std::string(cluster::kCreatedByAnnotation) + " annotation)";
  if (isNamespace) line += "; only zorvanctl's own objects in it are deleted";
  return line + "\n";
}

}  // namespace

Result<CreationMarks> CreationMarks::Before(ClusterClient& client, std::span<const std::string_view> stream,
                                            std::string_view dryRunMode) {
  CreationMarks marks;
  // A dry run creates nothing, so the empty marks make After return at once without touching the
  // cluster.
  if (!dryRunMode.empty()) return marks;
  auto unscoped = UnscopedObjects(stream);
  if (!unscoped) return unscoped.error();
  if (unscoped->refs.empty()) return marks;
  auto live = client.GetObjects(unscoped->refs);
  if (!live) return live.error();
  for (const cluster::ObjectRef& ref : unscoped->refs) {
    if (Find(*live, ref) == nullptr) marks.absent_.push_back(ref);
  }
  return marks;
}

// After a successful apply, everything that was absent counts as created. A failed apply may have
// created some objects before stopping, so the cluster is asked again and only those now present
// are marked.
Status CreationMarks::After(ClusterClient& client, bool applied) const {
  if (absent_.empty()) return Ok();
  if (applied) return client.MarkCreated(absent_);
  auto live = client.GetObjects(absent_);
  if (!live) return live.error();
  std::vector<cluster::ObjectRef> created;
  for (const cluster::ObjectRef& ref : absent_) {
    if (Find(*live, ref) != nullptr) created.push_back(ref);
  }
  return created.empty() ? Ok() : client.MarkCreated(created);
}

Status ApplyMarkingCreated(ClusterClient& client, std::string_view stream, std::string_view dryRunMode,
                           const std::function<Status()>& apply) {
  return ApplyMarkingCreated(client, std::span<const std::string_view>(&stream, 1), dryRunMode, apply);
}

Status ApplyMarkingCreated(ClusterClient& client, std::span<const std::string_view> stream,
                           std::string_view dryRunMode, const std::function<Status()>& apply) {
  auto marks = CreationMarks::Before(client, stream, dryRunMode);
  if (!marks) return marks.error().Wrap("unable to check which objects exist already: ");
  Status applied = apply();
  // Runs even when apply failed, so partly created objects still get their mark; the apply error
  // is then returned ahead of any marking error.
  Status marked = marks->After(client, applied.ok());
  if (!applied) return applied;
  if (!marked) return marked.error().Wrap("unable to mark the objects that zorvanctl created: ");
  return Ok();
}

Result<std::string> OwnedPart(ClusterClient& client, std::string_view stream,
                              const std::function<void(std::string_view)>& writeStderr,
                              std::set<std::string>& reported) {
  auto unscoped = UnscopedObjects(std::span<const std::string_view>(&stream, 1));
  if (!unscoped) return unscoped.error();
  if (unscoped->refs.empty()) return std::string(stream);
  auto live = client.GetObjects(unscoped->refs);
  if (!live) return live.error().Wrap("unable to check which objects zorvanctl created: ");

  std::string owned;
  // With an object to cut at bytes 20 to 50 of a 100-byte stream, bytes 0 to 20 are copied, kept
  // becomes 50, and the final append adds the rest.
  size_t kept = 0;  // where the part not yet copied begins
  for (size_t i = 0; i < unscoped->objects.size(); ++i) {
    const cluster::ObjectRef& ref = unscoped->refs[i];
    const cluster::LiveObject* found = Find(*live, ref);
    // Skipping leaves kept alone, so this document is copied along with the next stretch.
    if (found != nullptr && found->createdByZorvanctl) continue;
    // An object no longer in the cluster is cut too, but silently. The caller's set keeps a
    // repeated object from being reported twice, even across calls.
    if (found != nullptr && reported.insert(ref.kind + "/" + ref.name).second) writeStderr(LeftInPlace(ref));
    const ManifestObject& object = unscoped->objects[i];
    // The subtraction is unsigned, so objects must come in stream order without overlapping.
    owned.append(stream, kept, object.begin - kept);
    kept = object.end;
  }
  owned.append(stream, kept);
  return owned;
}

}  // namespace zorvan::operations

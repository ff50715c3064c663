/*
 * Keeps a deleted namespace visible as Terminating for a counted number of client calls, then
 * drops it with its contents. Beginning a deletion stamps deletionTimestamp on the stored object
 * and writes a counter file; advancing lowers the counters and finishes a deletion whose counter
 * was already used up. These files carry the countdown from one call to the next.
 */
#include "namespace_lifecycle.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "kube/json_fields.h"

namespace zorvan::demo {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// How many more calls see a deleted namespace Terminating.
constexpr int kTerminatingCalls = 1;

fs::path DeletionsDir(const Cluster& cluster) {
  // A sibling of the objects directory, so listing or removing stored objects does not touch the
  // counters.
  return cluster.store().objects_dir().parent_path() / "terminating";
}

// Each pending deletion is a file: the calls left, then the namespace's name.
Status WriteCount(const fs::path& path, int count, const std::string& name) {
  std::ofstream out(path, std::ios::trunc);
  out << count << '\n' << name << '\n';
  out.close();
  if (!out) return Error("unable to write " + path.string());
  return Ok();
}

}  // namespace

bool IsTerminating(const json& namespace_object) {
  return !kube::TextAt(kube::ObjectAt(namespace_object, "metadata"), "deletionTimestamp").empty();
}

Status BeginNamespaceDeletion(Cluster& cluster, json stored) {
  // A repeated delete keeps the first timestamp and counter, so it does not prolong the wait.
  if (IsTerminating(stored)) return Ok();
  const std::string name = kube::TextAt(kube::ObjectAt(stored, "metadata"), "name");
  stored["metadata"]["deletionTimestamp"] = NowTimestamp();
  if (Status saved = cluster.store().Save(cluster.KeyOf(NamespaceType(), "", name), stored); !saved)
    return saved;
  std::error_code error;
  fs::create_directories(DeletionsDir(cluster), error);
  if (error) return Error("unable to create " + DeletionsDir(cluster).string() + ": " + error.message());
  return WriteCount(DeletionsDir(cluster) / EncodePathPart(name), kTerminatingCalls, name);
}

Status AdvanceNamespaceDeletions(Cluster& cluster) {
  std::error_code error;
  if (!fs::is_directory(DeletionsDir(cluster), error)) return Ok();
  // Collected first, because the loop below rewrites and removes files in this very directory.
  std::vector<fs::path> pending;
  for (const fs::directory_entry& entry : fs::directory_iterator(DeletionsDir(cluster), error)) {
    pending.push_back(entry.path());
  }
  for (const fs::path& path : pending) {
    int count = 0;
    std::string name;
    std::ifstream in(path);
    in >> count >> name;
    // Starting from 1, the first call writes 0 and keeps the namespace; the next reads 0 and
    // finishes it.
    Status advanced = count > 0 ? WriteCount(path, count - 1, name) : FinishNamespaceDeletion(cluster, name);
    if (!advanced) return advanced;
  }
  return Ok();
}

Status FinishNamespaceDeletion(Cluster& cluster, const std::string& name) {
  std::error_code error;
  fs::remove(DeletionsDir(cluster) / EncodePathPart(name), error);
  Result<bool> removed = cluster.store().Remove(cluster.KeyOf(NamespaceType(), "", name));
  if (!removed) return removed.error();
  return cluster.store().RemoveNamespaceContents(name);
}

}  // namespace zorvan::demo

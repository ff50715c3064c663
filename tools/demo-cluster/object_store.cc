/*
 * Stores JSON objects as files whose paths follow from the object's identity alone. Load, Save and
 * Remove address one file through PathOf, while List and the bulk removals work on whole
 * directories of the same layout. Nothing is cached in memory, so every call works on what the
 * disk holds at that moment.
 */
#include "object_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kube/json_fields.h"

namespace zorvan::demo {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ClusterPart(const std::string& namespace_name) {
  // No namespace can collide with "_cluster", since EncodePathPart turns an underscore into "%5F".
  // The same holds for "_core" among the groups.
  return namespace_name.empty() ? "_cluster" : EncodePathPart(namespace_name);
}

Result<json> ReadObject(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error("unable to read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  // With exceptions off, a syntax error yields a discarded value, which the next check turns into
  // an error naming the file.
  json object = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) return Error("stored object " + path.string() + " is not JSON");
  return object;
}

}  // namespace

std::string EncodePathPart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Read as unsigned, since std::isalnum is undefined for negative values and the table index
  // below must stay within 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '.' || c == '-') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      // High half first, then low: "/" is 0x2F and becomes "%2F", so it cannot start a new
      // directory level.
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // "." and ".." are the only encoded forms that still mean something to the
  // file system.
  if (encoded == ".") return "%2E";
  if (encoded == "..") return "%2E%2E";
  return encoded;
}

fs::path ObjectStore::objects_dir() const {
  return root_ / "objects";
}

fs::path ObjectStore::KindDir(const std::string& group, const std::string& kind) const {
  return objects_dir() / (group.empty() ? std::string("_core") : EncodePathPart(group)) /
         EncodePathPart(kind);
}

fs::path ObjectStore::PathOf(const ObjectKey& key) const {
  return KindDir(key.group, key.kind) / ClusterPart(key.namespace_name) /
         (EncodePathPart(key.name) + ".json");
}

Result<std::optional<json>> ObjectStore::Load(const ObjectKey& key) const {
  const fs::path path = PathOf(key);
  std::error_code error;
  // A missing object is an empty optional, not an error, so callers can tell it from a file that
  // cannot be read or parsed.
  if (!fs::exists(path, error)) return std::optional<json>();
  Result<json> object = ReadObject(path);
  if (!object) return object.error();
  return std::optional<json>(std::move(*object));
}

Status ObjectStore::Save(const ObjectKey& key, const json& object) {
  const fs::path path = PathOf(key);
  std::error_code error;
  // The first object of a kind in a namespace creates its directories; existing ones are no error.
  fs::create_directories(path.parent_path(), error);
  if (error) return Error("unable to create " + path.parent_path().string() + ": " + error.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The replace handler swaps invalid UTF-8 for the replacement character, where the default one
  // would throw.
  out << object.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
  // Closing flushes the buffer, so the check below also catches a write that fails only at the
  // end.
  out.close();
  if (!out) return Error("unable to write " + path.string());
  return Ok();
}

Result<bool> ObjectStore::Remove(const ObjectKey& key) {
  std::error_code error;
  const bool removed = fs::remove(PathOf(key), error);
  if (error) return Error("unable to remove " + PathOf(key).string() + ": " + error.message());
  return removed;
}

Result<std::vector<json>> ObjectStore::List(const std::string& group, const std::string& kind,
                                            const std::optional<std::string>& namespace_name) const {
  std::vector<fs::path> dirs;
  const fs::path kind_dir = KindDir(group, kind);
  std::error_code error;
  // A name selects one directory and an empty string selects "_cluster"; only nullopt walks every
  // directory of the kind, "_cluster" included.
  if (namespace_name) {
    dirs.push_back(kind_dir / ClusterPart(*namespace_name));
  } else if (fs::is_directory(kind_dir, error)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(kind_dir, error))
      dirs.push_back(entry.path());
  }
  std::vector<json> objects;
  for (const fs::path& dir : dirs) {
    // A namespace that never held this kind has no directory and simply adds nothing.
    if (!fs::is_directory(dir, error)) continue;
    for (fs::directory_iterator it(dir, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
      if (it->path().extension() != ".json") continue;
      Result<json> object = ReadObject(it->path());
      if (!object) return object.error();
      objects.push_back(std::move(*object));
    }
  }
  // Directory iteration has no defined order, so sorting makes the result repeatable.
  std::sort(objects.begin(), objects.end(), [](const json& a, const json& b) {
    const json& ma = kube::ObjectAt(a, "metadata");
    const json& mb = kube::ObjectAt(b, "metadata");
    return std::make_pair(kube::TextAt(ma, "namespace"), kube::TextAt(ma, "name")) <
           std::make_pair(kube::TextAt(mb, "namespace"), kube::TextAt(mb, "name"));
  });
  return objects;
}

Status ObjectStore::RemoveNamespaceContents(const std::string& namespace_name) {
  std::error_code error;
  if (!fs::is_directory(objects_dir(), error)) return Ok();
  const std::string part = ClusterPart(namespace_name);
  // Namespaces sit below group and kind, so the contents of one are spread over every kind
  // directory.
  for (const fs::directory_entry& group : fs::directory_iterator(objects_dir(), error)) {
    for (const fs::directory_entry& kind : fs::directory_iterator(group.path(), error)) {
      // remove_all does not treat a missing path as an error, so kinds without objects in this
      // namespace pass.
      fs::remove_all(kind.path() / part, error);
      if (error)
        return Error("unable to remove objects of namespace " + namespace_name + ": " + error.message());
    }
  }
  return Ok();
}

Status ObjectStore::RemoveKind(const std::string& group, const std::string& kind) {
  std::error_code error;
  fs::remove_all(KindDir(group, kind), error);
  if (error) return Error("unable to remove objects of kind " + kind + ": " + error.message());
  return Ok();
}

}  // namespace zorvan::demo

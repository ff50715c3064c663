/*
 * Writes streams of YAML documents to a directory, one numbered folder per stream and one numbered
 * file per object. WriteManifestDirectory first has the directory prepared, then cuts each stream
 * with SplitObjects, which asks Identify for the kind and names that ObjectFileName turns into a
 * file name. Each path made is noted in one Created object, which removes them all again unless
 * the whole run succeeds. Read in name order, a folder's files give back the stream's text.
 */
#include "render/manifest_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "config/yaml_stream.h"
#include "text/errno_text.h"

namespace zorvan::render {
namespace {

namespace fs = std::filesystem;
using config::yaml::Cursor;
using config::yaml::Item;
using config::yaml::ItemType;

// `at` must be the start of a line and no greater than the text's size, or compare throws. "---"
// counts at the end of the text or before white space; "----" and "---a" do not.
bool IsSeparatorLine(std::string_view text, size_t at) {
  if (text.compare(at, 3, "---") != 0) return false;
  if (at + 3 == text.size()) return true;
  const char next = text[at + 3];
  return next == '\n' || next == ' ' || next == '\t' || next == '\r';
}

// Copies a scalar's text before the next item replaces it; empty otherwise.
std::string ScalarText(const Item& item) {
  return item.type == ItemType::kScalar ? std::string(item.value) : std::string();
}

// Reads a document's kind and metadata; false when it is no mapping.
bool Identify(std::string_view document, ManifestObject& object) {
  config::yaml::Stream stream(document);
  Cursor cursor = Cursor::Live(stream);
  Item item;
  if (!cursor.Next(item) || item.type != ItemType::kMapping) return false;
  Item key;
  Item value;
  // Reading that stops early still leaves a mapping, so the fields found so far are used and the
  // rest stay empty.
  while (cursor.Next(key) && key.type != ItemType::kEnd) {
    const std::string name = ScalarText(key);
    // A key may itself be a collection; what is left of it has to be passed before the value can
    // be read.
    cursor.SkipRest(key);
    if (!cursor.Next(value)) break;
    if (name == "kind" && value.type == ItemType::kScalar) {
      object.kind = ScalarText(value);
    } else if (name == "metadata" && value.type == ItemType::kMapping) {
      // Reads up to the end of the metadata mapping, so this branch has nothing left to skip and
      // the outer loop goes on with the next top-level key.
      while (cursor.Next(key) && key.type != ItemType::kEnd) {
        const std::string field = ScalarText(key);
        cursor.SkipRest(key);
        if (!cursor.Next(value)) break;
        if (field == "name") object.name = ScalarText(value);
        if (field == "namespace") object.namespaceName = ScalarText(value);
        cursor.SkipRest(value);
      }
    } else {
      cursor.SkipRest(value);
    }
  }
  return true;
}

// Lower-case letters, digits, dots and hyphens; anything else a hyphen.
std::string Slug(std::string_view text) {
  // Limits each part of a name. Three parts of 80 with "0001-", two hyphens and ".yaml" make 252
  // bytes, within the usual 255 for a file name.
  constexpr size_t kMaxLength = 80;
  std::string slug;
  for (char c : text.substr(0, kMaxLength)) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    // Works byte by byte, so a two-byte character becomes two hyphens. A slash becomes one too,
    // which keeps the result a single path component: "a/B_c" gives "a-b-c".
    slug += kept ? c : '-';
  }
  return slug;
}

// Pads with zeros so that names sort by number: 10 at width 3 gives "010". A wider number is
// written in full.
std::string Numbered(size_t number, int width) {
  std::string text = std::to_string(number);
  if (text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A folder that an earlier run wrote: "NNN-step" holding only "NNNN-*.yaml"
// files.
bool IsWrittenFolder(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  std::error_code error;
  // Five characters are the least that fit, as in "010-a", and make name[3] readable. is_directory
  // follows links, so links are ruled out separately.
  if (name.size() < 5 || !AllDigits(name.substr(0, 3)) || name[3] != '-' || !entry.is_directory(error) ||
      entry.is_symlink(error)) {
    return false;
  }
  for (const fs::directory_entry& file : fs::directory_iterator(entry.path(), error)) {
    const std::string file_name = file.path().filename().string();
    // Ten is the length of "0001-" plus ".yaml". A single entry of another form means the folder
    // is not taken for ours.
    if (file_name.size() < 10 || !AllDigits(file_name.substr(0, 4)) || file_name[4] != '-' ||
        !file_name.ends_with(".yaml") || !file.is_regular_file(error) || file.is_symlink(error)) {
      return false;
    }
  }
  // A folder that cannot be opened gives no entries but sets the error, so it is not mistaken for
  // an empty one of ours.
  return !error;
}

// What a write created, removed again unless it is kept.
class Created {
 public:
  ~Created() {
    if (kept_) return;
    std::error_code ignored;
    // Goes backwards so that files go before their folder and inner folders before outer ones;
    // remove takes a directory only when it is empty.
    for (size_t i = paths_.size(); i-- > 0;) fs::remove(paths_[i], ignored);
  }
  Created() = default;
  Created(const Created&) = delete;
  Created& operator=(const Created&) = delete;

  // Only for paths this run has made itself, since the destructor removes them.
  void Add(fs::path path) { paths_.push_back(std::move(path)); }
  void Keep() { kept_ = true; }

 private:
  std::vector<fs::path> paths_;
  bool kept_ = false;
};

Status MakeFolder(const fs::path& path, Created& created) {
  // mkdir fails on a path that exists, so a folder that was already there is never noted for
  // removal.
  if (::mkdir(path.c_str(), 0755) != 0)
    return Error("mkdir " + path.string() + ": " + text::ErrnoText(errno));
  created.Add(path);
  return Ok();
}

Status WriteFile(const fs::path& path, std::string_view text, Created& created) {
  // O_EXCL refuses a name that already exists, so no earlier file is overwritten or noted for
  // removal.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error("open " + path.string() + ": " + text::ErrnoText(errno));
  // Noted before the first write, so that a half-written file is removed as well.
  created.Add(path);
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of 0 bytes sets no errno, so EIO is reported for it. The number is saved because
      // close may change errno.
      const int error_number = written < 0 ? errno : EIO;
      ::close(fd);
      return Error("write " + path.string() + ": " + text::ErrnoText(error_number));
    }
    // One write may take only part: if 4,096 of 10,000 bytes go out, the loop continues with the
    // other 5,904.
    text.remove_prefix(static_cast<size_t>(written));
  }
  // Some file systems report a failed write only on close, so this counts as a failure too.
  if (::close(fd) != 0) return Error("close " + path.string() + ": " + text::ErrnoText(errno));
  return Ok();
}

// Makes sure DIR exists and holds nothing of ours; notes it when made here.
Status PrepareDirectory(const fs::path& directory, bool force, Created& created) {
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0) {
    if (errno != ENOENT) return Error("stat " + directory.string() + ": " + text::ErrnoText(errno));
    // The missing folders from the outermost in, as mkdir -p makes them.
    std::vector<fs::path> missing = {directory};
    // Climbs until a parent exists or the path runs out. For a/b/c with only a present, the list
    // is a/b/c, a/b, and the loop below makes them in reverse.
    for (fs::path parent = directory.parent_path(); !parent.empty() && parent != parent.parent_path() &&
                                                    ::lstat(parent.c_str(), &status) != 0 && errno == ENOENT;
         parent = parent.parent_path()) {
      missing.push_back(parent);
    }
    for (size_t i = missing.size(); i-- > 0;) {
      if (Status made = MakeFolder(missing[i], created); !made) return made;
    }
    return Ok();
  }
  if (!S_ISDIR(status.st_mode)) return Error(directory.string() + " is not a directory");
  std::error_code error;
  std::vector<fs::directory_entry> earlier;
  bool empty = true;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    empty = false;
    // Only collected here, so nothing is removed while the directory is being read or before
    // `force` is checked.
    if (IsWrittenFolder(entry)) earlier.push_back(entry);
  }
  // Has to come before the test of `empty`, which is also still true when the directory could not
  // be opened.
  if (error) return Error("read " + directory.string() + ": " + error.message());
  if (empty) return Ok();
  if (!force)
    return Error("output directory " + directory.string() + " is not empty (--force writes into it)");
  // Only folders recognised as written earlier go; everything else in the directory stays. Created
  // does not bring them back if a later write fails.
  for (const fs::directory_entry& folder : earlier) {
    fs::remove_all(folder.path(), error);
    if (error) return Error("remove " + folder.path().string() + ": " + error.message());
  }
  return Ok();
}

}  // namespace

std::vector<ManifestObject> SplitObjects(std::string_view stream) {
  // Documents begin at 0 and at each separator line, and the size closes the last one. "a:
  // 1\n---\nb: 2\n" gives 0, 5 and 14, so two documents.
  std::vector<size_t> starts = {0};
  for (size_t end = stream.find('\n'); end != std::string_view::npos; end = stream.find('\n', end + 1)) {
    if (IsSeparatorLine(stream, end + 1)) starts.push_back(end + 1);
  }
  starts.push_back(stream.size());
  std::vector<ManifestObject> objects;
  size_t taken = 0;  // where the text not yet given to an object begins
  size_t last = 0;   // where the last object's text begins
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    ManifestObject object;
    // A document that is no mapping, such as one of comments only, leaves `taken` where it is, so
    // its text goes in front of the next object's.
    if (!Identify(stream.substr(starts[i], starts[i + 1] - starts[i]), object)) continue;
    object.text = stream.substr(taken, starts[i + 1] - taken);
    last = taken;
    taken = starts[i + 1];
    objects.push_back(std::move(object));
  }
  // Text after the last object has no later object to join, so it is added to that one.
  if (!objects.empty()) objects.back().text = stream.substr(last);
  return objects;
}

// The number keeps names distinct when two objects give the same words. Number 1, kind
// "ConfigMap", namespace "prod" and name "app" give "0001-configmap-prod-app.yaml".
std::string ObjectFileName(size_t n, const ManifestObject& object) {
  std::string name = Numbered(n, 4) + "-" + (object.kind.empty() ? "object" : Slug(object.kind));
  if (!object.namespaceName.empty()) name += "-" + Slug(object.namespaceName);
  if (!object.name.empty()) name += "-" + Slug(object.name);
  return name + ".yaml";
}

Status WriteManifestDirectory(const std::string& directory, const std::vector<SentStream>& streams,
                              bool force) {
  // Declared before anything is made, so every early return below undoes what was written.
  Created created;
  const fs::path root(directory);
  if (Status prepared = PrepareDirectory(root, force, created); !prepared) return prepared;
  size_t step_number = 0;
  for (const SentStream& sent : streams) {
    const std::string printed = sent.stream + "\n";
    const std::vector<ManifestObject> objects = SplitObjects(printed);
    // Counted before empty streams are skipped, so folder numbers follow the stream's position: if
    // the second of three has no objects, the folders start with 010 and 030.
    ++step_number;
    if (objects.empty()) continue;
    const fs::path folder = root / (Numbered(step_number * 10, 3) + "-" + Slug(sent.step));
    if (Status made = MakeFolder(folder, created); !made) return made;
    for (size_t i = 0; i < objects.size(); ++i) {
      if (Status written = WriteFile(folder / ObjectFileName(i + 1, objects[i]), objects[i].text, created);
          !written) {
        return written;
      }
    }
  }
  // Reached only after every file has been written and closed.
  created.Keep();
  return Ok();
}

}  // namespace zorvan::render

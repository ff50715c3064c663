#include "operations/manifest_objects.h"

#include <yaml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace zorvan::operations {
namespace {

bool IsSeparatorLine(std::string_view line) {
  if (!line.starts_with("---")) return false;
  const size_t rest = line.find_first_not_of(" \t\r\n", 3);
  return rest == std::string_view::npos || line[rest] == '#';
}

// A loaded document, freed with the parser.
class LoadedDocument {
 public:
  explicit LoadedDocument(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    loaded_ = yaml_parser_load(&parser_, &document_) != 0;
  }
  ~LoadedDocument() {
    if (loaded_) yaml_document_delete(&document_);
    yaml_parser_delete(&parser_);
  }
  LoadedDocument(const LoadedDocument&) = delete;
  LoadedDocument& operator=(const LoadedDocument&) = delete;

  Status status() const {
    if (loaded_) return Ok();
    std::string message = "yaml: line " + std::to_string(parser_.problem_mark.line + 1) + ": ";
    message += parser_.problem != nullptr ? parser_.problem : "unreadable document";
    return Error(std::move(message));
  }
  yaml_document_t* document() { return &document_; }

 private:
  yaml_parser_t parser_;
  yaml_document_t document_;
  bool loaded_ = false;
};

std::string Text(const yaml_node_t* node) {
  if (node == nullptr || node->type != YAML_SCALAR_NODE) return "";
  return std::string(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
}

// The value of a key of a mapping node, or null.
yaml_node_t* Member(yaml_document_t* document, yaml_node_t* mapping, std::string_view key) {
  if (mapping == nullptr || mapping->type != YAML_MAPPING_NODE) return nullptr;
  for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
       ++pair) {
    yaml_node_t* name = yaml_document_get_node(document, pair->key);
    if (name != nullptr && name->type == YAML_SCALAR_NODE && Text(name) == key) {
      return yaml_document_get_node(document, pair->value);
    }
  }
  return nullptr;
}

// The entries of a mapping node whose keys and values are scalars.
std::vector<std::pair<std::string, std::string>> ScalarMembers(yaml_document_t* document,
                                                               yaml_node_t* mapping) {
  std::vector<std::pair<std::string, std::string>> members;
  if (mapping == nullptr || mapping->type != YAML_MAPPING_NODE) return members;
  for (yaml_node_pair_t* pair = mapping->data.mapping.pairs.start; pair < mapping->data.mapping.pairs.top;
       ++pair) {
    const yaml_node_t* name = yaml_document_get_node(document, pair->key);
    const yaml_node_t* value = yaml_document_get_node(document, pair->value);
    if (name == nullptr || name->type != YAML_SCALAR_NODE || value == nullptr ||
        value->type != YAML_SCALAR_NODE) {
      continue;
    }
    members.emplace_back(Text(name), Text(value));
  }
  return members;
}

// The identity of a loaded document when it is a mapping.
std::optional<ManifestObject> IdentityOf(yaml_document_t* document) {
  yaml_node_t* root = yaml_document_get_root_node(document);
  if (root == nullptr || root->type != YAML_MAPPING_NODE) return std::nullopt;
  yaml_node_t* metadata = Member(document, root, "metadata");
  return ManifestObject{Text(Member(document, root, "apiVersion")), Text(Member(document, root, "kind")),
                        Text(Member(document, metadata, "name")),
                        Text(Member(document, metadata, "namespace")),
                        ScalarMembers(document, Member(document, metadata, "labels"))};
}

// Parses a document's text; an object when it is a mapping.
Result<std::optional<ManifestObject>> ParseDocument(std::string_view text) {
  LoadedDocument document(text);
  if (Status loaded = document.status(); !loaded) return loaded.error();
  return IdentityOf(document.document());
}

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/';
}

// The key of a line that opens an entry of a top-level block mapping
// ("kind: Pod"), or empty when the line may be anything else. A value that
// opens a quoted text or a flow collection could go on at the left margin,
// and one with an anchor, a tag or an alias may tie entries together, so
// such a line is not taken either.
std::string_view TopLevelKey(std::string_view line) {
  size_t end = 0;
  while (end < line.size() && IsKeyCharacter(line[end])) ++end;
  if (end == 0 || line[0] == '-' || line[0] == '.' || end == line.size() || line[end] != ':') return {};
  size_t value = end + 1;
  if (value < line.size() && line[value] != ' ' && line[value] != '\r' && line[value] != '\n') return {};
  while (value < line.size() && line[value] == ' ') ++value;
  if (value < line.size() && std::strchr("\"'[{&!*", line[value]) != nullptr) return {};
  return line.substr(0, end);
}

bool IsSequenceEntry(std::string_view line) {
  return line.starts_with('-') && (line.size() == 1 || line[1] == ' ' || line[1] == '\r' || line[1] == '\n');
}

bool IsIdentityKey(std::string_view key) {
  return key == "apiVersion" || key == "kind" || key == "metadata";
}

// One document as its lines go by: keeps the top-level entries that name the
// object, and notices a line that this reading cannot place.
class DocumentSketch {
 public:
  void AddLine(std::string_view line) {
    if (unplaceable_) return;
    const char first = line.empty() ? '\n' : line[0];
    if (first == ' ' || first == '\n' || first == '\r') {
      // Inside the current entry (or blank); an indented start is another
      // kind of document.
      if (keeping_)
        sketch_.append(line);
      else if (!has_entries_ && line.find_first_not_of(" \r\n") != std::string_view::npos)
        unplaceable_ = true;
      return;
    }
    if (first == '#') return;
    if (has_entries_ && IsSequenceEntry(line)) {
      // A sequence at the margin is the value of the entry above it.
      if (keeping_) sketch_.append(line);
      return;
    }
    const std::string_view key = TopLevelKey(line);
    if (key.empty()) {
      unplaceable_ = true;
      return;
    }
    has_entries_ = true;
    keeping_ = IsIdentityKey(key);
    if (keeping_) sketch_.append(line);
  }

  // Whether the lines were all placed; then the document is a mapping (when
  // it has entries) and its sketch parses as its identity does.
  bool placed() const { return !unplaceable_; }
  bool has_entries() const { return has_entries_; }
  const std::string& sketch() const { return sketch_; }

 private:
  std::string sketch_;
  bool keeping_ = false;
  bool has_entries_ = false;
  bool unplaceable_ = false;
};

// The stream's lines with their offsets; a line cut between two pieces is
// put together.
class Lines {
 public:
  explicit Lines(std::span<const std::string_view> pieces) : pieces_(pieces) {}

  // The next line with its line feed, or false at the end.
  bool Next(std::string_view& line) {
    joined_.clear();
    for (; piece_ < pieces_.size(); ++piece_, at_ = 0) {
      const std::string_view piece = pieces_[piece_];
      if (at_ == piece.size()) continue;
      const void* newline = std::memchr(piece.data() + at_, '\n', piece.size() - at_);
      const size_t next = newline == nullptr
                              ? piece.size()
                              : static_cast<size_t>(static_cast<const char*>(newline) - piece.data()) + 1;
      std::string_view part = piece.substr(at_, next - at_);
      at_ = next;
      offset_ += part.size();
      if (newline == nullptr) {
        joined_.append(part);
        continue;
      }
      if (joined_.empty()) {
        line = part;
      } else {
        joined_.append(part);
        line = joined_;
      }
      return true;
    }
    line = joined_;
    return !joined_.empty();
  }
  // Where the text after the last line returned begins.
  size_t offset() const { return offset_; }

 private:
  std::span<const std::string_view> pieces_;
  size_t piece_ = 0;
  size_t at_ = 0;
  size_t offset_ = 0;
  std::string joined_;
};

// The bytes from begin to end of the stream.
std::string Slice(std::span<const std::string_view> pieces, size_t begin, size_t end) {
  std::string text;
  size_t offset = 0;
  for (std::string_view piece : pieces) {
    const size_t from = std::max(begin, offset);
    const size_t to = std::min(end, offset + piece.size());
    if (from < to) text.append(piece.substr(from - offset, to - from));
    offset += piece.size();
  }
  return text;
}

// The identity of the document between body and end, when it is a mapping.
Result<std::optional<ManifestObject>> ReadIdentity(std::span<const std::string_view> stream, size_t body,
                                                   size_t end, const DocumentSketch& sketch) {
  if (sketch.placed()) {
    if (!sketch.has_entries()) return std::optional<ManifestObject>();
    if (sketch.sketch().empty()) return std::optional<ManifestObject>(ManifestObject{});
    Result<std::optional<ManifestObject>> object = ParseDocument(sketch.sketch());
    if (object && *object) return object;
  }
  // What the sketch cannot tell, and the document's own error, come from
  // reading it whole.
  return ParseDocument(Slice(stream, body, end));
}

Status AddObject(std::span<const std::string_view> stream, size_t begin, size_t body, size_t end,
                 const DocumentSketch& sketch, std::vector<ManifestObject>& objects) {
  Result<std::optional<ManifestObject>> object = ReadIdentity(stream, body, end, sketch);
  if (!object) return object.error();
  if (!*object) return Ok();
  (*object)->begin = begin;
  (*object)->end = end;
  objects.push_back(std::move(**object));
  return Ok();
}

// The sketches of many documents read by one parser, one document after
// the other: starting a parser costs more than reading a sketch. A sketch
// that does not read as a mapping there is read as AddObject reads it.
class SketchBatch {
 public:
  static constexpr size_t kDocuments = 512;

  bool full() const { return entries_.size() == kDocuments; }

  void Add(size_t begin, size_t body, size_t end, const DocumentSketch& sketch) {
    entries_.push_back({begin, body, end, text_.size(), sketch.sketch().size()});
    text_ += sketch.sketch();
    if (!text_.ends_with('\n')) text_ += '\n';
    text_ += "---\n";
  }

  Status Flush(std::span<const std::string_view> stream, std::vector<ManifestObject>& objects) {
    if (entries_.empty()) return Ok();
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text_.data()), text_.size());
    bool reading = true;
    Status status = Ok();
    for (const Entry& entry : entries_) {
      std::optional<ManifestObject> object;
      yaml_document_t document;
      reading = reading && yaml_parser_load(&parser, &document) != 0;
      if (reading) {
        object = IdentityOf(&document);
        yaml_document_delete(&document);
      }
      if (!object) {
        Result<std::optional<ManifestObject>> alone =
            ParseDocument(std::string_view(text_).substr(entry.sketch, entry.length));
        if (!alone || !*alone) alone = ParseDocument(Slice(stream, entry.body, entry.end));
        if (!alone) {
          status = alone.error();
          break;
        }
        object = std::move(*alone);
        if (!object) continue;
      }
      object->begin = entry.begin;
      object->end = entry.end;
      objects.push_back(std::move(*object));
    }
    yaml_parser_delete(&parser);
    entries_.clear();
    text_.clear();
    return status;
  }

 private:
  struct Entry {
    size_t begin = 0;
    size_t body = 0;
    size_t end = 0;
    size_t sketch = 0;  // where its sketch is in text_
    size_t length = 0;
  };
  std::vector<Entry> entries_;
  std::string text_;
};

}  // namespace

Result<std::vector<ManifestObject>> ListManifestObjects(std::span<const std::string_view> stream) {
  std::vector<ManifestObject> objects;
  SketchBatch batch;
  const auto add = [&](size_t begin, size_t body, size_t end, const DocumentSketch& sketch) -> Status {
    if (sketch.placed() && sketch.has_entries() && !sketch.sketch().empty()) {
      batch.Add(begin, body, end, sketch);
      return batch.full() ? batch.Flush(stream, objects) : Ok();
    }
    // In the stream's order.
    if (Status flushed = batch.Flush(stream, objects); !flushed) return flushed;
    return AddObject(stream, begin, body, end, sketch, objects);
  };
  size_t begin = 0;  // the document with the separator line before it
  size_t body = 0;   // the document alone
  DocumentSketch sketch;
  Lines lines(stream);
  std::string_view line;
  size_t at = 0;
  while (lines.Next(line)) {
    if (IsSeparatorLine(line)) {
      if (Status added = add(begin, body, at, sketch); !added) return added.error();
      sketch = DocumentSketch();
      begin = at;
      body = lines.offset();
    } else {
      sketch.AddLine(line);
    }
    at = lines.offset();
  }
  if (Status added = add(begin, body, at, sketch); !added) return added.error();
  if (Status flushed = batch.Flush(stream, objects); !flushed) return flushed.error();
  return objects;
}

Result<std::vector<ManifestObject>> ListManifestObjects(std::string_view stream) {
  return ListManifestObjects(std::span<const std::string_view>(&stream, 1));
}

}  // namespace zorvan::operations

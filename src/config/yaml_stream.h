#pragma once

// The nodes of the first YAML document of a text, read with libyaml's event
// parser one at a time. Anchored nodes (and any node asked for) are recorded
// as they pass, so aliases and merge keys can replay them later; nothing else
// is kept, so memory follows the anchored parts rather than the whole text.
//
// Overrides files have always been read by a reader that scans two tokens
// further ahead than libyaml's parser asks for, so a token error just past
// the point reached (even past the end of the first document) ends the
// reading there. Up to then such an error is one the parser meets itself a
// little later, with the same message; where the reading ends, a second
// libyaml scanner looks ahead, from the start, unless the parser's own has
// already scanned that far.

#include <yaml.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorvan::config::yaml {

// Nesting deeper than this is refused while parsing.
inline constexpr int kMaxDepth = 10000;

enum class ItemType : unsigned char { kScalar, kSequence, kMapping, kEnd, kAlias };

inline constexpr size_t kNotRecorded = static_cast<size_t>(-1);

// One event: a scalar, the start or end of a collection, or an alias. Views
// stay valid until the next item is read from the same stream.
struct Item {
  ItemType type = ItemType::kEnd;
  bool quoted = false;           // quoted, literal or folded scalar
  uint32_t line = 0;             // 1-based
  uint32_t column = 0;           // 1-based, in characters
  std::string_view tag;          // as written, resolved to its full form; empty when none
  std::string_view value;        // scalar text, or the anchor name of an alias
  size_t index = kNotRecorded;   // position in the record
  size_t target = kNotRecorded;  // alias: position of the anchored node
};

class Stream {
 public:
  // Recording more than `max_recorded_bytes` fails the reading with
  // "yaml: document is too large to decode".
  explicit Stream(std::string_view text, size_t max_recorded_bytes = static_cast<size_t>(-1));
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // The next item of the document; false at its end or on a syntax error.
  bool Next(Item& item);
  // Records the next item's node even if it has no anchor.
  void RecordNext() { record_next_ = true; }

  // "yaml: line 3: mapping values are not allowed in this context".
  const std::optional<std::string>& error() const { return error_; }
  // Collections started and not yet ended.
  int depth() const { return depth_; }
  // Memory that the recorded nodes take.
  size_t recorded_bytes() const { return record_.capacity() * sizeof(Recorded) + pool_.capacity(); }

  // Recorded nodes.
  Item At(size_t index) const;
  // Index just past the recorded node that starts at `index`; 0 while the
  // node is still being read.
  size_t EndOf(size_t index) const { return record_[index].end; }

 private:
  struct Recorded {
    ItemType type;
    bool quoted;
    uint32_t line;
    uint32_t column;
    size_t tag_offset, tag_size, value_offset, value_size;
    size_t end;     // past the node; 0 while a collection is still open
    size_t target;  // alias: the anchored node
  };

  void Fail(const yaml_parser_t& parser);
  void FailAt(uint32_t line, std::string_view message);
  size_t Record(const Item& item);

  // Whether scanning fails before `count` tokens have been produced.
  bool ScanFailsBefore(size_t count);
  // Fails the reading when scanning fails within two tokens past the parser.
  bool ScannerFailsAhead();
  // Inside a flow collection our reader ends a plain scalar at its first "?",
  // which then reads as a key indicator where a "," or the collection's end
  // belongs: the reading fails once the parser looks past that scalar.
  void NoteQuestionMark(const yaml_event_t& scalar);
  size_t ByteOffset(size_t character_index);

  std::string_view text_;
  yaml_parser_t parser_;
  size_t seen_ = 0;  // tokens the parser has looked at
  yaml_parser_t scanner_;
  bool scanner_started_ = false;
  size_t scanned_ = 0;  // tokens the scanner has produced
  bool scan_done_ = false;
  bool scan_failed_ = false;
  struct Collection {
    bool flow;
    bool mapping;
    size_t line;  // 0-based
  };
  std::vector<Collection> collections_;  // open collections, innermost last
  size_t open_flows_ = 0;
  size_t characters_ = 0, bytes_ = 0;  // a position of the parser, both ways
  size_t question_token_ = kNotRecorded;
  std::string question_error_;
  yaml_event_t event_;
  bool have_event_ = false;
  bool done_ = false;
  bool record_next_ = false;
  int depth_ = 0;
  std::optional<std::string> error_;

  size_t max_recorded_bytes_;
  std::vector<Recorded> record_;
  std::string pool_;
  std::vector<size_t> open_;  // recorded collections not yet ended
  std::unordered_map<std::string, size_t> anchors_;
};

// Reads one node's items, either live from the stream or replayed from its
// record.
class Cursor {
 public:
  static Cursor Live(Stream& stream) { return Cursor(stream, kNotRecorded); }
  static Cursor Replay(Stream& stream, size_t index) { return Cursor(stream, index); }

  bool Next(Item& item);
  // Consumes the rest of the node whose first item is `first`.
  void SkipRest(const Item& first);
  // Consumes what is left of the items read so far: live, until `depth`
  // collections are open; replayed, until past the recorded node at `index`.
  void SkipOpen(int depth, size_t index);
  Stream& stream() { return *stream_; }
  bool live() const { return position_ == kNotRecorded; }

 private:
  Cursor(Stream& stream, size_t index) : stream_(&stream), position_(index) {
    if (index != kNotRecorded) end_ = stream.EndOf(index);
  }

  Stream* stream_;
  size_t position_;
  size_t end_ = 0;
};

}  // namespace zorvan::config::yaml

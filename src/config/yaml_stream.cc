/*
 * Turns libyaml's events for the first document into Items and lets recorded nodes be read again.
 * Stream::Next drives it: it releases the previous event, parses one more, checks for errors that
 * must end the reading, keeps the stack of open collections and records the item when it belongs
 * to an anchored or requested node. The record is a flat array of entries whose texts lie in one
 * string pool, with the end of a node stored in its first entry. Cursor gives the same interface
 * to live reading and to replay from that array. Once done_ is set, Next yields nothing more, and
 * error_ tells a failure from a normal end.
 */
#include "config/yaml_stream.h"

#include <algorithm>
#include <cstring>

namespace zorvan::config::yaml {
namespace {

// Takes zero-terminated text; null, which libyaml gives for an absent anchor or tag, becomes an
// empty view.
std::string_view View(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

uint32_t LineOf(const yaml_mark_t& mark) {
  return static_cast<uint32_t>(mark.line + 1);
}

// The length of the anchor and tag (and the blanks and comments after them)
// that an event's text starts with, before the scalar itself.
size_t PropertiesLength(std::string_view source) {
  // For "&a !!str x?" the result is 9, the offset of "x". Starting the search there keeps a "?"
  // inside an anchor, a tag or a comment from counting as the scalar's own.
  size_t at = 0;
  while (at < source.size() && (source[at] == '&' || source[at] == '!')) {
    while (at < source.size() && source[at] != ' ' && source[at] != '\t' && source[at] != '\n' &&
           source[at] != '\r') {
      ++at;
    }
    while (at < source.size()) {
      if (source[at] == '#') {
        while (at < source.size() && source[at] != '\n' && source[at] != '\r') ++at;
      } else if (source[at] == ' ' || source[at] == '\t' || source[at] == '\n' || source[at] == '\r') {
        ++at;
      } else {
        break;
      }
    }
  }
  return at;
}

}  // namespace

Stream::Stream(std::string_view text, size_t max_recorded_bytes)
    : text_(text), max_recorded_bytes_(max_recorded_bytes) {
  std::memset(&event_, 0, sizeof(event_));
  if (text.starts_with("\xEF\xBB\xBF")) bytes_ = 3;  // marks count from past the BOM
  if (yaml_parser_initialize(&parser_) == 0) {
    error_ = "yaml: unable to initialize the YAML parser";
    done_ = true;
    return;
  }
  // libyaml keeps the pointer and text_ is a view too, so the caller's text must outlive the
  // stream.
  yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The scanner is set up on demand, so it may be released only if that has happened.
Stream::~Stream() {
  if (have_event_) yaml_event_delete(&event_);
  yaml_parser_delete(&parser_);
  if (scanner_started_) yaml_parser_delete(&scanner_);
}

bool Stream::ScanFailsBefore(size_t count) {
  // Tokens the parser's own scanner has produced were scanned without error.
  size_t produced = parser_.tokens_parsed;
  for (const yaml_token_t* token = parser_.tokens.head; token != parser_.tokens.tail; ++token) {
    // Nothing follows the end of the stream, so no token error can lie ahead.
    if (token->type == YAML_STREAM_END_TOKEN) return false;
    ++produced;
  }
  if (produced >= count) return false;
  // Otherwise scan from the start; this happens once, when the reading ends.
  if (!scanner_started_) {
    scanner_started_ = true;
    // With no scanner to ask, the answer is that no error lies ahead, now and in later calls.
    if (yaml_parser_initialize(&scanner_) == 0) {
      scan_done_ = true;
      return false;
    }
    yaml_parser_set_input_string(&scanner_, reinterpret_cast<const unsigned char*>(text_.data()),
                                 text_.size());
  }
  while (!scan_done_ && scanned_ < count) {
    yaml_token_t token;
    // The failure is remembered in both flags, so later calls answer without scanning again, and
    // scanner_ keeps the error details for Fail.
    if (!yaml_parser_scan(&scanner_, &token)) {
      scan_done_ = true;
      scan_failed_ = true;
      break;
    }
    if (token.type == YAML_STREAM_END_TOKEN || token.type == YAML_NO_TOKEN) scan_done_ = true;
    yaml_token_delete(&token);
    ++scanned_;
  }
  // scanned_ counts tokens produced without error. If the scan breaks after 7 tokens, the answer
  // is false for a count of 7 and true for 8.
  return scan_failed_ && scanned_ < count;
}

// Marks count characters; the scanner only moves forward, and so does this.
size_t Stream::ByteOffset(size_t character_index) {
  while (characters_ < character_index && bytes_ < text_.size()) {
    // Eight ASCII bytes at a time, as most of a text is.
    if (character_index - characters_ >= 8 && text_.size() - bytes_ >= 8) {
      uint64_t word;
      std::memcpy(&word, text_.data() + bytes_, sizeof word);
      // A set high bit marks a byte outside ASCII. With none set in the eight bytes, bytes and
      // characters advance alike.
      if ((word & 0x8080808080808080u) == 0) {
        bytes_ += 8;
        characters_ += 8;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(text_[bytes_]);
    // The lead byte of a UTF-8 sequence gives its length: 0x41 is 1 byte, 0xC3 starts 2, 0xE2
    // starts 3 and 0xF0 starts 4.
    bytes_ += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++characters_;
  }
  // A sequence cut short at the end of the text can carry bytes_ past it, and the result is used
  // for substr.
  return std::min(bytes_, text_.size());
}

void Stream::NoteQuestionMark(const yaml_event_t& event) {
  // The first such "?" decides, so later ones are ignored. The test of open_flows_ must precede
  // collections_.back(), which needs a non-empty stack. Other encodings are left out because
  // ByteOffset walks the text as UTF-8.
  if (question_token_ != kNotRecorded || open_flows_ == 0 || !collections_.back().flow ||
      event.data.scalar.style != YAML_PLAIN_SCALAR_STYLE || parser_.encoding != YAML_UTF8_ENCODING) {
    return;
  }
  // Without an anchor or a tag the source is the scalar's own text: a value
  // without '?' needs no look at it.
  const yaml_char_t* value = event.data.scalar.value;
  if (event.data.scalar.anchor == nullptr && event.data.scalar.tag == nullptr &&
      (value == nullptr || std::memchr(value, '?', event.data.scalar.length) == nullptr)) {
    return;
  }
  // The start has to be asked for before the end, as ByteOffset cannot go back.
  const size_t begin = ByteOffset(event.start_mark.index);
  const size_t end = ByteOffset(event.end_mark.index);
  const std::string_view source = text_.substr(begin, end - begin);
  const size_t question = source.find('?', PropertiesLength(source));
  if (question == std::string_view::npos) return;
  size_t line = event.start_mark.line;
  for (size_t i = 0; i < question; ++i) {
    // A "\r\n" pair counts as one line break, at its "\n"; a lone "\r" counts by itself.
    if (source[i] == '\n' || (source[i] == '\r' && (i + 1 == source.size() || source[i + 1] != '\n'))) ++line;
  }
  // The parser names the line where the collection starts, or else that of
  // the "?", counting from 0; the first line goes unnamed.
  const Collection& flow = collections_.back();
  const size_t shown = flow.line != 0 ? flow.line : line;
  // The error is only prepared here. Next raises it in a later call, once seen_ exceeds this
  // count, so the scalar itself is still delivered.
  question_token_ = parser_.tokens_parsed;
  question_error_ = "yaml: ";
  if (shown != 0) question_error_ += "line " + std::to_string(shown) + ": ";
  question_error_ += flow.mapping ? "did not find expected ',' or '}'" : "did not find expected ',' or ']'";
}

// The reader's message: the line is that of the error's context when there is
// one, else that of the problem; scanner marks are one line behind.
void Stream::Fail(const yaml_parser_t& parser) {
  size_t line = 0;
  if (parser.context_mark.line != 0) {
    line = parser.context_mark.line;
    if (parser.error == YAML_SCANNER_ERROR) ++line;
  } else if (parser.problem_mark.line != 0) {
    line = parser.problem_mark.line;
    if (parser.error == YAML_SCANNER_ERROR) ++line;
  }
  std::string message = "yaml: ";
  if (line != 0) message += "line " + std::to_string(line) + ": ";
  if (parser.problem != nullptr && *parser.problem != '\0') {
    message += parser.problem;
  } else if (parser.error == YAML_MEMORY_ERROR) {
    message += "out of memory";
  } else {
    message += "unknown problem parsing YAML content";
  }
  error_ = std::move(message);
  done_ = true;
}

// With seen_ at 5 this asks whether 7 tokens can be scanned. ScanFailsBefore returns true only
// after scanner_ has met the error, so its marks and message are there for Fail.
bool Stream::ScannerFailsAhead() {
  if (!ScanFailsBefore(seen_ + 2)) return false;
  Fail(scanner_);
  return true;
}

// Takes a line that counts from 1, unlike the marks used in Fail; the first line is not named.
void Stream::FailAt(uint32_t line, std::string_view message) {
  std::string text = "yaml: ";
  if (line > 1) text += "line " + std::to_string(line) + ": ";
  text += message;
  error_ = std::move(text);
  done_ = true;
}

bool Stream::Next(Item& item) {
  for (;;) {
    if (have_event_) {
      // The item handed out by the previous call has views into this event, so they end here.
      yaml_event_delete(&event_);
      have_event_ = false;
    }
    if (done_) return false;
    const bool parsed = yaml_parser_parse(&parser_, &event_) != 0;
    // The token the parser last looked at, and the two after it.
    seen_ = parser_.tokens_parsed + (parser_.token_available ? 1 : 0);
    // Other parser errors, such as a scanner error or lack of memory, skip the look ahead and go
    // straight to Fail with the parser's own message.
    if (parsed || parser_.error == YAML_PARSER_ERROR) {
      const bool question = question_token_ != kNotRecorded && seen_ > question_token_;
      // Before then, a token error ahead of the parser is one it meets itself.
      const bool ending = !parsed || event_.type == YAML_DOCUMENT_END_EVENT ||
                          event_.type == YAML_STREAM_END_EVENT || question;
      // A token error just ahead takes precedence over the parser's syntax error and over the
      // pending question mark error, so it is tested first.
      if (ending && ScannerFailsAhead()) {
        // have_event_ is not set yet, so neither the next call nor the destructor would release
        // this event.
        if (parsed) yaml_event_delete(&event_);
        return false;
      }
      if (question) {
        if (parsed) yaml_event_delete(&event_);
        error_ = question_error_;
        done_ = true;
        return false;
      }
    }
    if (!parsed) {
      Fail(parser_);
      return false;
    }
    have_event_ = true;
    item = Item();
    item.line = LineOf(event_.start_mark);
    item.column = static_cast<uint32_t>(event_.start_mark.column + 1);
    std::string_view anchor;
    switch (event_.type) {
      // These carry no node; the loop goes round again and releases the event at its top.
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_START_EVENT:
      case YAML_NO_EVENT: continue;
      // The end of the first document ends the reading, so later documents are not parsed.
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT: done_ = true; return false;
      case YAML_SCALAR_EVENT:
        item.type = ItemType::kScalar;
        item.quoted = event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE;
        item.tag = View(event_.data.scalar.tag);
        // The length is passed explicitly because a scalar may contain a zero byte, written "\0"
        // in double quotes.
        item.value = std::string_view(reinterpret_cast<const char*>(event_.data.scalar.value),
                                      event_.data.scalar.length);
        anchor = View(event_.data.scalar.anchor);
        NoteQuestionMark(event_);
        break;
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        bool sequence = event_.type == YAML_SEQUENCE_START_EVENT;
        item.type = sequence ? ItemType::kSequence : ItemType::kMapping;
        item.tag = View(sequence ? event_.data.sequence_start.tag : event_.data.mapping_start.tag);
        anchor = View(sequence ? event_.data.sequence_start.anchor : event_.data.mapping_start.anchor);
        // Counted before the test, so 10000 open collections are accepted and the next one is
        // refused.
        if (++depth_ > kMaxDepth) {
          if (!ScannerFailsAhead()) FailAt(item.line, "exceeded max depth of " + std::to_string(kMaxDepth));
          return false;
        }
        const bool flow = sequence ? event_.data.sequence_start.style == YAML_FLOW_SEQUENCE_STYLE
                                   : event_.data.mapping_start.style == YAML_FLOW_MAPPING_STYLE;
        // Kept for NoteQuestionMark, which needs the kind and the first line of the innermost
        // collection; open_flows_ lets it dismiss block context quickly.
        collections_.push_back(Collection{flow, !sequence, event_.start_mark.line});
        open_flows_ += flow ? 1 : 0;
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        item.type = ItemType::kEnd;
        --depth_;
        // The entry has to be read before it is popped.
        open_flows_ -= collections_.back().flow ? 1 : 0;
        collections_.pop_back();
        break;
      case YAML_ALIAS_EVENT: {
        item.type = ItemType::kAlias;
        item.value = View(event_.data.alias.anchor);
        // Anchors are entered as their nodes start, so an alias finds those that came earlier in
        // the text, even one whose collection is still open; EndOf is 0 for such a target.
        auto found = anchors_.find(std::string(item.value));
        if (found == anchors_.end()) {
          if (!ScannerFailsAhead()) {
            error_ = "yaml: unknown anchor '" + std::string(item.value) + "' referenced";
            done_ = true;
          }
          return false;
        }
        item.target = found->second;
        break;
      }
    }
    // Inside a recorded collection everything is recorded, its end included. Outside one, an end
    // item must be left out even after RecordNext, since Record would find open_ empty. The
    // request covers a single item and lapses here.
    bool record = !open_.empty() || ((record_next_ || !anchor.empty()) && item.type != ItemType::kEnd);
    record_next_ = false;
    if (record) {
      // Measures the capacity reached before this item is added.
      if (recorded_bytes() > max_recorded_bytes_) {
        error_ = "yaml: document is too large to decode";
        done_ = true;
        return false;
      }
      item.index = Record(item);
      // A reused anchor name replaces the earlier one, so an alias refers to the latest node of
      // that name before it.
      if (!anchor.empty()) anchors_[std::string(anchor)] = item.index;
    }
    return true;
  }
}

// Stores offsets rather than views, because pool_ may move as it grows. For "&a {k: v}" recorded
// first, the mapping is entry 0, "k" 1, "v" 2 and the end 3; the end item then sets the mapping's
// end to 4.
size_t Stream::Record(const Item& item) {
  size_t index = record_.size();
  Recorded entry{item.type,       item.quoted, item.line,         item.column, pool_.size(),
                 item.tag.size(), 0,           item.value.size(), 0,           item.target};
  pool_.append(item.tag);
  entry.value_offset = pool_.size();
  pool_.append(item.value);
  switch (item.type) {
    case ItemType::kSequence:
    case ItemType::kMapping: open_.push_back(index); break;
    case ItemType::kEnd:
      entry.end = index + 1;
      // Closes the innermost open collection: its end was 0 until now.
      record_[open_.back()].end = index + 1;
      open_.pop_back();
      break;
    case ItemType::kScalar:
    case ItemType::kAlias: entry.end = index + 1; break;
  }
  record_.push_back(entry);
  return index;
}

// The views point into pool_ and may dangle once another item is recorded. The index is not
// checked.
Item Stream::At(size_t index) const {
  const Recorded& entry = record_[index];
  Item item;
  item.type = entry.type;
  item.quoted = entry.quoted;
  item.line = entry.line;
  item.column = entry.column;
  item.tag = std::string_view(pool_).substr(entry.tag_offset, entry.tag_size);
  item.value = std::string_view(pool_).substr(entry.value_offset, entry.value_size);
  item.index = index;
  item.target = entry.target;
  return item;
}

bool Cursor::Next(Item& item) {
  if (position_ == kNotRecorded) return stream_->Next(item);
  // A target that was still open when the cursor was made has an end of 0, so its replay yields
  // nothing.
  if (position_ >= end_) return false;
  item = stream_->At(position_++);
  return true;
}

void Cursor::SkipOpen(int depth, size_t index) {
  if (position_ != kNotRecorded) {
    // The maximum keeps the cursor from moving back when it is already past the node, or when the
    // node's end is still 0.
    position_ = std::max(position_, stream_->EndOf(index));
    return;
  }
  Item item;
  // Also stops when Next returns false, so a failed reading cannot loop forever.
  while (stream_->depth() > depth && stream_->Next(item)) {
  }
}

void Cursor::SkipRest(const Item& first) {
  // A scalar or an alias is a single item, already consumed.
  if (first.type != ItemType::kSequence && first.type != ItemType::kMapping) return;
  if (position_ != kNotRecorded) {
    position_ = stream_->EndOf(first.index);
    return;
  }
  // Starts at 1 for the collection that `first` opened. After the first bracket of "[a, [b]]" the
  // depth goes 1, 2, 2, 1, 0 and the loop stops just past the outer end.
  int depth = 1;
  Item item;
  while (depth > 0 && stream_->Next(item)) {
    if (item.type == ItemType::kSequence || item.type == ItemType::kMapping) ++depth;
    if (item.type == ItemType::kEnd) --depth;
  }
}

}  // namespace zorvan::config::yaml

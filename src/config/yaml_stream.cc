#include "config/yaml_stream.h"

#include <cstring>

namespace zorvan::config::yaml {
namespace {

std::string_view View(const yaml_char_t* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

uint32_t LineOf(const yaml_mark_t& mark) {
  return static_cast<uint32_t>(mark.line + 1);
}

}  // namespace

Stream::Stream(std::string_view text) {
  std::memset(&event_, 0, sizeof(event_));
  if (!yaml_parser_initialize(&parser_)) {
    error_ = "yaml: unable to initialize the YAML parser";
    done_ = true;
    return;
  }
  yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

Stream::~Stream() {
  if (have_event_) yaml_event_delete(&event_);
  yaml_parser_delete(&parser_);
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
      yaml_event_delete(&event_);
      have_event_ = false;
    }
    if (done_) return false;
    if (!yaml_parser_parse(&parser_, &event_)) {
      Fail(parser_);
      return false;
    }
    have_event_ = true;
    item = Item();
    item.line = LineOf(event_.start_mark);
    std::string_view anchor;
    switch (event_.type) {
      case YAML_STREAM_START_EVENT:
      case YAML_DOCUMENT_START_EVENT:
      case YAML_NO_EVENT: continue;
      case YAML_DOCUMENT_END_EVENT:
      case YAML_STREAM_END_EVENT: done_ = true; return false;
      case YAML_SCALAR_EVENT:
        item.type = ItemType::kScalar;
        item.quoted = event_.data.scalar.style != YAML_PLAIN_SCALAR_STYLE;
        item.tag = View(event_.data.scalar.tag);
        item.value = std::string_view(reinterpret_cast<const char*>(event_.data.scalar.value),
                                      event_.data.scalar.length);
        anchor = View(event_.data.scalar.anchor);
        break;
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        bool sequence = event_.type == YAML_SEQUENCE_START_EVENT;
        item.type = sequence ? ItemType::kSequence : ItemType::kMapping;
        item.tag = View(sequence ? event_.data.sequence_start.tag : event_.data.mapping_start.tag);
        anchor = View(sequence ? event_.data.sequence_start.anchor : event_.data.mapping_start.anchor);
        if (++depth_ > kMaxDepth) {
          FailAt(item.line, "exceeded max depth of " + std::to_string(kMaxDepth));
          return false;
        }
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        item.type = ItemType::kEnd;
        --depth_;
        break;
      case YAML_ALIAS_EVENT: {
        item.type = ItemType::kAlias;
        item.value = View(event_.data.alias.anchor);
        auto found = anchors_.find(std::string(item.value));
        if (found == anchors_.end()) {
          error_ = "yaml: unknown anchor '" + std::string(item.value) + "' referenced";
          done_ = true;
          return false;
        }
        item.target = found->second;
        break;
      }
    }
    bool record = !open_.empty() || ((record_next_ || !anchor.empty()) && item.type != ItemType::kEnd);
    record_next_ = false;
    if (record) {
      item.index = Record(item);
      if (!anchor.empty()) anchors_[std::string(anchor)] = item.index;
    }
    return true;
  }
}

size_t Stream::Record(const Item& item) {
  size_t index = record_.size();
  Recorded entry{item.type, item.quoted,       item.line, pool_.size(), item.tag.size(),
                 0,         item.value.size(), 0,         item.target};
  pool_.append(item.tag);
  entry.value_offset = pool_.size();
  pool_.append(item.value);
  switch (item.type) {
    case ItemType::kSequence:
    case ItemType::kMapping: open_.push_back(index); break;
    case ItemType::kEnd:
      entry.end = index + 1;
      record_[open_.back()].end = index + 1;
      open_.pop_back();
      break;
    case ItemType::kScalar:
    case ItemType::kAlias: entry.end = index + 1; break;
  }
  record_.push_back(entry);
  return index;
}

Item Stream::At(size_t index) const {
  const Recorded& entry = record_[index];
  Item item;
  item.type = entry.type;
  item.quoted = entry.quoted;
  item.line = entry.line;
  item.tag = std::string_view(pool_).substr(entry.tag_offset, entry.tag_size);
  item.value = std::string_view(pool_).substr(entry.value_offset, entry.value_size);
  item.index = index;
  item.target = entry.target;
  return item;
}

bool Cursor::Next(Item& item) {
  if (position_ == kNotRecorded) return stream_->Next(item);
  if (position_ >= end_) return false;
  item = stream_->At(position_++);
  return true;
}

void Cursor::SkipRest(const Item& first) {
  if (first.type != ItemType::kSequence && first.type != ItemType::kMapping) return;
  if (position_ != kNotRecorded) {
    position_ = stream_->EndOf(first.index);
    return;
  }
  int depth = 1;
  Item item;
  while (depth > 0 && stream_->Next(item)) {
    if (item.type == ItemType::kSequence || item.type == ItemType::kMapping) ++depth;
    if (item.type == ItemType::kEnd) --depth;
  }
}

}  // namespace zorvan::config::yaml

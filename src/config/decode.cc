#include "config/decode.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/field_index.h"
#include "config/yaml_scalar.h"
#include "config/yaml_stream.h"
#include "text/base64.h"
#include "text/edit_distance.h"
#include "text/quote.h"

namespace zorvan::config {
namespace {

using yaml::Cursor;
using yaml::Item;
using yaml::ItemType;
using yaml::Resolved;
using yaml::ScalarType;

// Ends the decoding with one message; caught in Decoder::Run.
struct Fatal {
  std::string message;
};

[[noreturn]] void Fail(std::string message) {
  throw Fatal{"yaml: " + std::move(message)};
}

// Keys already taken at the top level of a mapping that merge keys add to.
using MergeScope = std::unordered_set<std::string>;

struct Target {
  Kind kind;
  const RecordDescription* record;
  std::string_view named_kind;
  void* object;
};

std::string TypeName(const Target& target) {
  switch (target.kind) {
    case Kind::kText:
    case Kind::kOptionalText:
      return target.named_kind.empty() ? "string" : "config." + std::string(target.named_kind);
    case Kind::kInteger:
    case Kind::kOptionalInteger: return target.named_kind.empty() ? "int" : std::string(target.named_kind);
    case Kind::kInt32: return "int32";
    case Kind::kBool:
    case Kind::kOptionalBool: return "bool";
    case Kind::kTextMap: return "map[string]string";
    case Kind::kTextList: return "[]string";
    case Kind::kRecord:
    case Kind::kOptionalRecord: return "config." + std::string(target.record->name);
    case Kind::kRecordList: return "[]config." + std::string(target.record->name);
  }
  return "";
}

// The scalar as the decoder sees it: its tag, and its value under that tag.
struct Scalar {
  std::string tag;
  Resolved resolved;
  std::string text;  // the value for text fields (Base64-decoded for !!binary)
};

std::string ExplicitTag(const Item& item) {
  if (item.tag.empty() || item.tag == "!") return "";
  return yaml::ShortTag(item.tag);
}

Scalar Classify(const Item& item) {
  Scalar scalar;
  std::string tag = ExplicitTag(item);
  if (tag == yaml::kStrTag || (tag.empty() && item.quoted)) {
    scalar.tag = std::string(yaml::kStrTag);
    scalar.resolved.tag = scalar.tag;
    scalar.resolved.type = ScalarType::kString;
    scalar.text = std::string(item.value);
    return scalar;
  }
  yaml::Resolution resolution = yaml::Resolve(tag, item.value);
  if (resolution.error) Fail(*resolution.error);
  scalar.resolved = std::move(resolution.value);
  scalar.tag = tag.empty() ? scalar.resolved.tag : tag;
  if (tag == yaml::kBinaryTag) {
    std::optional<std::string> data = text::Base64Decode(item.value);
    if (!data) Fail("!!binary value contains invalid base64 data");
    scalar.text = std::move(*data);
  } else {
    scalar.text = std::string(item.value);
  }
  return scalar;
}

// A collection's tag: the explicit one, else !!seq or !!map.
std::string CollectionTag(const Item& item) {
  std::string tag = ExplicitTag(item);
  if (!tag.empty()) return tag;
  return std::string(item.type == ItemType::kSequence ? yaml::kSeqTag : yaml::kMapTag);
}

bool IsMergeKey(const Item& item) {
  if (item.type != ItemType::kScalar || item.quoted || item.value != "<<") return false;
  std::string tag = ExplicitTag(item);
  return tag.empty() || tag == yaml::kMergeTag;
}

// The whole part of a decimal value, when it fits a 64-bit integer. Values
// outside (infinities and NaN included) are refused rather than wrapped, so a
// count can never come out negative.
std::optional<int64_t> FloatToInteger(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(value >= -kTwoTo63 && value < kTwoTo63)) return std::nullopt;
  return static_cast<int64_t>(value);
}

bool IsExtraBoolean(std::string_view text, bool& value) {
  static constexpr std::string_view kTrue[] = {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"};
  static constexpr std::string_view kFalse[] = {"n", "N", "no", "No", "NO", "off", "Off", "OFF"};
  for (std::string_view spelling : kTrue) {
    if (text == spelling) return value = true, true;
  }
  for (std::string_view spelling : kFalse) {
    if (text == spelling) return value = false, true;
  }
  return false;
}

// The keys of one mapping, for finding a repeated key in constant time. Their
// texts are kept one after the other in one buffer that is reused from one
// mapping to the next.
class KeySet {
 public:
  struct Key {
    size_t begin;     // of its identity in texts_: kind letter and text
    size_t size;      // of its identity
    size_t position;  // among all keys of the mapping, repeated ones included
    uint32_t line;
    ItemType type;
    bool quoted;
    std::string tag;
    size_t target;
  };

  void Clear() {
    keys_.clear();
    texts_.clear();
    by_identity_.clear();
  }

  // Adds the key found at `position`; returns the index of the first equal
  // key in keys(), or -1.
  long Add(const Item& item, size_t position) {
    const size_t begin = texts_.size();
    // Keys are equal when their kinds and texts are: a sequence key and a
    // mapping key (both without text) are different keys.
    switch (item.type) {
      case ItemType::kScalar: texts_ += 's'; break;
      case ItemType::kAlias: texts_ += 'a'; break;
      case ItemType::kSequence: texts_ += 'q'; break;
      default: texts_ += 'm'; break;
    }
    if (item.type == ItemType::kScalar || item.type == ItemType::kAlias) texts_ += item.value;
    const size_t size = texts_.size() - begin;
    const std::string_view identity = std::string_view(texts_).substr(begin, size);
    long earlier = -1;
    if (keys_.size() < kLinearLimit) {
      for (size_t i = 0; i < keys_.size() && earlier < 0; ++i) {
        if (Identity(keys_[i]) == identity) earlier = static_cast<long>(i);
      }
    } else {
      if (by_identity_.empty()) {
        for (size_t i = 0; i < keys_.size(); ++i) by_identity_.emplace(Identity(keys_[i]), i);
      }
      auto [found, added] = by_identity_.emplace(identity, keys_.size());
      if (!added) earlier = static_cast<long>(found->second);
    }
    if (earlier >= 0) {
      texts_.resize(begin);
      return earlier;
    }
    keys_.push_back(
        Key{begin, size, position, item.line, item.type, item.quoted, std::string(item.tag), item.target});
    return -1;
  }

  const std::vector<Key>& keys() const { return keys_; }
  std::string_view Text(const Key& key) const { return Identity(key).substr(1); }

 private:
  std::string_view Identity(const Key& key) const {
    return std::string_view(texts_).substr(key.begin, key.size);
  }

  static constexpr size_t kLinearLimit = 8;
  std::vector<Key> keys_;
  std::string texts_;
  std::unordered_map<std::string, size_t> by_identity_;
};

bool IsPlainNull(std::string_view value) {
  return value.empty() || value == "~" || value == "null" || value == "Null" || value == "NULL";
}

// What decoding may allocate for a document of `size` bytes: the record,
// the recorded anchors, the keys of open mappings and the error texts. A
// small document gets a floor; a large one a few times its size, so the whole
// load stays within ten times the size of its file.
size_t MemoryBudget(size_t size) {
  constexpr size_t kFloor = size_t{1} << 20;
  constexpr size_t kPerDocumentByte = 4;
  return kFloor + kPerDocumentByte * size;
}

// A node of a text map (its texts are counted as they are read), and a key
// of an open mapping as the key set and the repeat list keep it.
constexpr size_t kMapEntryBytes = 112;
// A text beyond what std::string holds in place.
size_t TextBytes(std::string_view text) {
  return text.size() < sizeof(std::string) / 2 ? 0 : text.size() + 1;
}
constexpr size_t kKeyBytes = 256;

// The known key nearest to `key`, when it is close enough to be what was
// meant: at most three edits, and at most a third of the longer text.
std::string NearestKey(std::string_view key, const RecordDescription& record) {
  constexpr size_t kMaxEdits = 3;
  size_t best = kMaxEdits + 1;
  std::string_view nearest;
  for (const KeyedField& keyed : FieldIndex::Of(record).fields()) {
    const std::string_view candidate = keyed.field->yaml_key;
    const size_t longer = std::max(key.size(), candidate.size());
    if (longer - std::min(key.size(), candidate.size()) >= best) continue;
    const size_t distance = text::EditDistance(key, candidate);
    if (distance < best && distance * 3 <= longer) {
      best = distance;
      nearest = candidate;
    }
  }
  return std::string(nearest);
}

// One step of the way to a record: a field's key, or a list index.
struct Step {
  std::string_view key;
  size_t index;
};

// Keeps a step on the decoder's path while a field or element is decoded.
class Within {
 public:
  Within(std::vector<Step>& path, Step step) : path_(path) { path_.push_back(step); }
  ~Within() { path_.pop_back(); }
  Within(const Within&) = delete;
  Within& operator=(const Within&) = delete;

 private:
  std::vector<Step>& path_;
};

class Decoder {
 public:
  Decoder(std::string_view text, std::vector<UnknownKey>* unknown)
      : stream_(text, MemoryBudget(text.size())), budget_(MemoryBudget(text.size())), unknown_(unknown) {}

  Status Run(const RecordDescription& record, void* object);

 private:
  struct Repeat {
    size_t first;  // index of the first equal key in the key set
    size_t later;  // position of this key
    uint32_t later_line;
    std::string text;
  };

  bool Decode(Cursor& cursor, const Item& item, const Target& target, MergeScope* scope);
  bool DecodeAlias(const Item& item, const Target& target, MergeScope* scope);
  bool DecodeScalar(const Item& item, const Target& target);
  bool DecodeMapping(Cursor& cursor, const Item& start, const Target& target, MergeScope* scope);
  bool ReadKeyName(Cursor& cursor, const Item& key, std::string& name);
  void DecodeField(Cursor& cursor, const Item& key, const Item& value, const std::string& name,
                   const Target& target, const FieldIndex& index, std::bitset<256>& done);
  void DecodeMapEntry(Cursor& cursor, const Item& value, const std::string& name, TextMap& map,
                      bool map_is_new);
  bool DecodeSequence(Cursor& cursor, const Item& start, const Target& target);
  void ReportRepeats(const KeySet& keys, std::vector<Repeat>& repeats);
  void ApplyMerge(size_t merge_index, const KeySet& keys, const Target& target, MergeScope* scope);
  void MergeOne(const Item& item, const Target& target, MergeScope* scope);
  bool IsNull(const Item& item);
  bool KeyIsText(const KeySet& keys, size_t i, std::string& text);

  void Count();
  void Charge(size_t bytes);
  void AddError(std::string message);
  void NoteUnknown(const Item& key, std::string_view name, const RecordDescription& record);
  std::string Where() const;
  void TypeError(const Item& item, const std::string& tag, std::string_view value, const Target& target);
  void Skip(Cursor& cursor, const Item& item) { cursor.SkipRest(item); }

  yaml::Stream stream_;
  std::vector<std::unique_ptr<KeySet>> key_sets_;  // one per open mapping, reused
  size_t open_mappings_ = 0;
  std::vector<std::string> errors_;
  size_t budget_;
  size_t charged_ = 0;
  std::unordered_set<size_t> active_aliases_;
  long decode_count_ = 0;
  long alias_count_ = 0;
  int alias_depth_ = 0;
  int depth_ = 0;
  std::vector<UnknownKey>* unknown_;
  // Where the record being decoded lies: the keys of the fields and the
  // indexes of the list elements that lead to it.
  std::vector<Step> path_;
};

void Decoder::NoteUnknown(const Item& key, std::string_view name, const RecordDescription& record) {
  if (unknown_ == nullptr) return;
  UnknownKey found{{}, key.line, key.column, std::string(name), Where(), NearestKey(name, record)};
  Charge(sizeof(UnknownKey) + found.key.size() + found.where.size() + found.suggestion.size());
  unknown_->push_back(std::move(found));
}

std::string Decoder::Where() const {
  std::string where;
  for (const Step& step : path_) {
    if (step.index != yaml::kNotRecorded) {
      where += "[" + std::to_string(step.index) + "]";
      continue;
    }
    if (!where.empty()) where += '.';
    where += step.key;
  }
  return where;
}

// Aliases may make up most of a small document but ever less of a large one,
// which bounds the work an alias bomb can cause by the size of the text.
double AllowedAliasRatio(long decode_count) {
  constexpr long kLow = 400000;
  constexpr long kHigh = 4000000;
  if (decode_count <= kLow) return 0.99;
  if (decode_count >= kHigh) return 0.10;
  return 0.99 - 0.89 * (static_cast<double>(decode_count - kLow) / static_cast<double>(kHigh - kLow));
}

void Decoder::Count() {
  ++decode_count_;
  if (alias_depth_ > 0) ++alias_count_;
  if (alias_count_ > 100 && decode_count_ > 1000 &&
      static_cast<double>(alias_count_) / static_cast<double>(decode_count_) >
          AllowedAliasRatio(decode_count_)) {
    Fail("document contains excessive aliasing");
  }
}

// Texts are read, and mostly copied into the record, once per alias: a long
// text repeated by many aliases, or a mass of tiny values that each become a
// record or an error text, would take time and memory far beyond the size
// of the document.
void Decoder::Charge(size_t bytes) {
  charged_ += bytes;
  if (charged_ + stream_.recorded_bytes() > budget_)
    Fail(alias_count_ > 0 ? "document contains excessive aliasing" : "document is too large to decode");
}

// An error text is kept, then joined with the others and wrapped: three
// copies.
void Decoder::AddError(std::string message) {
  Charge(3 * (message.size() + sizeof(std::string)));
  errors_.push_back(std::move(message));
}

void Decoder::TypeError(const Item& item, const std::string& tag, std::string_view value,
                        const Target& target) {
  std::string shown;
  if (tag != yaml::kSeqTag && tag != yaml::kMapTag) {
    shown =
        value.size() > 10 ? " `" + std::string(value.substr(0, 7)) + "...`" : " `" + std::string(value) + "`";
  }
  AddError("line " + std::to_string(item.line) + ": cannot unmarshal " + tag + shown + " into " +
           TypeName(target));
}

bool Decoder::IsNull(const Item& item) {
  if (item.type == ItemType::kAlias) return IsNull(stream_.At(item.target));
  if (item.type != ItemType::kScalar) return false;
  std::string tag = ExplicitTag(item);
  if (tag.empty()) return !item.quoted && yaml::Resolve("", item.value).value.type == ScalarType::kNull;
  return tag == yaml::kNullTag;
}

// Null resets what can be absent; other fields keep their value.
bool ApplyNull(const Target& target) {
  switch (target.kind) {
    case Kind::kOptionalText: static_cast<std::optional<std::string>*>(target.object)->reset(); return true;
    case Kind::kOptionalInteger: static_cast<std::optional<int64_t>*>(target.object)->reset(); return true;
    case Kind::kOptionalBool: static_cast<std::optional<bool>*>(target.object)->reset(); return true;
    case Kind::kOptionalRecord: target.record->containers.optional_reset(target.object); return true;
    case Kind::kTextMap: static_cast<TextMap*>(target.object)->clear(); return true;
    case Kind::kTextList: static_cast<std::vector<std::string>*>(target.object)->clear(); return true;
    case Kind::kRecordList: target.record->containers.list_resize(target.object, 0); return true;
    default: return false;
  }
}

// An optional target made present, as the value it holds.
Target Present(const Target& target) {
  Target inner = target;
  switch (target.kind) {
    case Kind::kOptionalText: {
      auto* value = static_cast<std::optional<std::string>*>(target.object);
      if (!value->has_value()) value->emplace();
      inner.kind = Kind::kText;
      inner.object = &**value;
      break;
    }
    case Kind::kOptionalInteger: {
      auto* value = static_cast<std::optional<int64_t>*>(target.object);
      if (!value->has_value()) value->emplace(0);
      inner.kind = Kind::kInteger;
      inner.object = &**value;
      break;
    }
    case Kind::kOptionalBool: {
      auto* value = static_cast<std::optional<bool>*>(target.object);
      if (!value->has_value()) value->emplace(false);
      inner.kind = Kind::kBool;
      inner.object = &**value;
      break;
    }
    case Kind::kOptionalRecord: {
      const RecordContainers& containers = target.record->containers;
      void* value = containers.optional_value(target.object);
      inner.kind = Kind::kRecord;
      inner.object = value != nullptr ? value : containers.optional_emplace(target.object);
      break;
    }
    default: break;
  }
  return inner;
}

// Aliases and merge keys nest decoding beyond the nesting of the text; this
// bounds the recursion well inside the stack.
constexpr int kMaxDecodeDepth = 1000;

class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) {
    if (++depth_ > kMaxDecodeDepth) Fail("exceeded max depth of " + std::to_string(kMaxDecodeDepth));
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

bool Decoder::Decode(Cursor& cursor, const Item& item, const Target& target, MergeScope* scope) {
  DepthGuard guard(depth_);
  Count();
  switch (item.type) {
    case ItemType::kAlias: return DecodeAlias(item, target, scope);
    case ItemType::kScalar: return DecodeScalar(item, target);
    case ItemType::kMapping: return DecodeMapping(cursor, item, Present(target), scope);
    case ItemType::kSequence: return DecodeSequence(cursor, item, Present(target));
    case ItemType::kEnd: break;
  }
  return false;
}

bool Decoder::DecodeAlias(const Item& item, const Target& target, MergeScope* scope) {
  if (stream_.EndOf(item.target) == 0 ||
      (item.index != yaml::kNotRecorded && active_aliases_.contains(item.index))) {
    Fail("anchor '" + std::string(item.value) + "' value contains itself");
  }
  // Undone on every way out, failures included: decoding may go on after one.
  struct Active {
    Decoder& decoder;
    size_t index;
    Active(Decoder& d, size_t i) : decoder(d), index(i) {
      if (index != yaml::kNotRecorded) decoder.active_aliases_.insert(index);
      ++decoder.alias_depth_;
    }
    ~Active() {
      --decoder.alias_depth_;
      if (index != yaml::kNotRecorded) decoder.active_aliases_.erase(index);
    }
  } active(*this, item.index);
  Cursor replay = Cursor::Replay(stream_, item.target);
  Item first;
  replay.Next(first);
  return Decode(replay, first, target, scope);
}

bool Decoder::DecodeScalar(const Item& item, const Target& field) {
  Charge(TextBytes(item.value));
  if (item.tag.empty() && (field.kind == Kind::kText || field.kind == Kind::kOptionalText)) {
    if (!item.quoted && IsPlainNull(item.value)) return ApplyNull(field);
    static_cast<std::string*>(Present(field).object)->assign(item.value);
    return true;
  }
  Scalar scalar = Classify(item);
  const Resolved& resolved = scalar.resolved;
  if (resolved.type == ScalarType::kNull) return ApplyNull(field);
  Target target = Present(field);
  switch (target.kind) {
    case Kind::kText: *static_cast<std::string*>(target.object) = std::move(scalar.text); return true;
    case Kind::kInteger:
    case Kind::kInt32: {
      std::optional<int64_t> value;
      if (resolved.type == ScalarType::kInt) value = resolved.integer;
      if (resolved.type == ScalarType::kUint &&
          resolved.unsigned_integer <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        value = static_cast<int64_t>(resolved.unsigned_integer);
      }
      if (resolved.type == ScalarType::kFloat) value = FloatToInteger(resolved.floating);
      if (value && target.kind == Kind::kInteger) {
        *static_cast<int64_t*>(target.object) = *value;
        return true;
      }
      if (value && *value >= std::numeric_limits<int32_t>::min() &&
          *value <= std::numeric_limits<int32_t>::max()) {
        *static_cast<int32_t*>(target.object) = static_cast<int32_t>(*value);
        return true;
      }
      break;
    }
    case Kind::kBool: {
      bool value = false;
      if (resolved.type == ScalarType::kBool) {
        *static_cast<bool*>(target.object) = resolved.boolean;
        return true;
      }
      if (resolved.type == ScalarType::kString && IsExtraBoolean(scalar.text, value)) {
        *static_cast<bool*>(target.object) = value;
        return true;
      }
      break;
    }
    default: break;
  }
  TypeError(item, scalar.tag, item.value, target);
  return false;
}

bool Decoder::DecodeMapping(Cursor& cursor, const Item& start, const Target& target, MergeScope* scope) {
  const bool is_record = target.kind == Kind::kRecord;
  const bool is_map = target.kind == Kind::kTextMap;
  const FieldIndex* index = is_record ? &FieldIndex::Of(*target.record) : nullptr;
  auto* map = is_map ? static_cast<TextMap*>(target.object) : nullptr;
  const bool map_is_new = is_map && map->empty();
  const size_t errors_before = errors_.size();
  // Taken now: the start item's text does not outlive the items after it.
  const std::string start_tag = is_record || is_map ? std::string() : CollectionTag(start);

  if (key_sets_.size() == open_mappings_) key_sets_.push_back(std::make_unique<KeySet>());
  KeySet& keys = *key_sets_[open_mappings_];
  keys.Clear();
  // The keys are kept until the mapping ends.
  struct Open {
    size_t& count;
    size_t& charged;
    size_t keys = 0;
    Open(size_t& c, size_t& ch) : count(c), charged(ch) { ++count; }
    ~Open() {
      --count;
      charged -= keys;
    }
  } open(open_mappings_, charged_);
  std::vector<Repeat> repeats;
  std::bitset<256> done;
  size_t merge_index = yaml::kNotRecorded;
  size_t position = 0;
  Item key;
  Item value;
  const auto add_key = [&](size_t here) {
    const size_t bytes = kKeyBytes + 2 * key.value.size();
    Charge(bytes);
    open.keys += bytes;
    long earlier = keys.Add(key, here);
    if (earlier >= 0)
      repeats.push_back(Repeat{static_cast<size_t>(earlier), here, key.line, std::string(key.value)});
  };
  // What is being decoded when a failure ends the decoding.
  const int open_depth = cursor.live() ? cursor.stream().depth() : 0;
  size_t open_index = yaml::kNotRecorded;
  bool value_read = false;
  std::string name;  // of the member being decoded; one buffer for all of them
  try {
    while (cursor.Next(key) && key.type != ItemType::kEnd) {
      value_read = false;
      open_index = key.index;
      size_t here = position++;
      add_key(here);
      if (!repeats.empty() || (!is_record && !is_map)) {
        Skip(cursor, key);
        if (cursor.Next(value)) Skip(cursor, value);
        continue;
      }
      if (IsMergeKey(key)) {
        if (cursor.live()) cursor.stream().RecordNext();
        if (!cursor.Next(value)) break;
        merge_index = value.index;
        Skip(cursor, value);
        continue;
      }
      const bool named = ReadKeyName(cursor, key, name);
      if (!cursor.Next(value)) break;
      value_read = true;
      open_index = value.index;
      if (!named || (scope != nullptr && !scope->insert(name).second)) {
        Skip(cursor, value);
        continue;
      }
      if (is_record) {
        DecodeField(cursor, key, value, name, target, *index, done);
      } else {
        DecodeMapEntry(cursor, value, name, *map, map_is_new);
      }
    }
  } catch (const Fatal&) {
    // The reader checks a mapping's keys for repeats before it decodes any of
    // its values, so a repeat here outranks a failure inside.
    cursor.SkipOpen(open_depth, open_index);
    if (!value_read && cursor.Next(value)) Skip(cursor, value);
    while (cursor.Next(key) && key.type != ItemType::kEnd) {
      add_key(position++);
      Skip(cursor, key);
      if (cursor.Next(value)) Skip(cursor, value);
    }
    if (repeats.empty()) throw;
  }

  if (!repeats.empty()) {
    errors_.resize(errors_before);
    ReportRepeats(keys, repeats);
    return false;
  }
  if (!is_record && !is_map) {
    TypeError(start, start_tag, {}, target);
    return false;
  }
  if (merge_index != yaml::kNotRecorded) ApplyMerge(merge_index, keys, target, scope);
  return true;
}

// A plain key is its own text; any other key is decoded as a text. False for
// a key that names nothing (a null).
bool Decoder::ReadKeyName(Cursor& cursor, const Item& key, std::string& name) {
  name.clear();
  if (key.type != ItemType::kScalar || !key.tag.empty())
    return Decode(cursor, key, Target{Kind::kText, nullptr, {}, &name}, nullptr);
  Count();
  if (!key.quoted && IsPlainNull(key.value)) return false;
  Charge(TextBytes(key.value));
  name.assign(key.value);
  return true;
}

// The value of one member of a record; `done` holds the members already set.
void Decoder::DecodeField(Cursor& cursor, const Item& key, const Item& value, const std::string& name,
                          const Target& target, const FieldIndex& index, std::bitset<256>& done) {
  const KeyedField* keyed = index.Find(name);
  if (keyed == nullptr) {
    NoteUnknown(key, name, *target.record);
    Skip(cursor, value);
    return;
  }
  if (keyed->id < done.size()) {
    if (done[keyed->id]) {
      AddError("line " + std::to_string(key.line) + ": field " + name + " already set in type " +
               TypeName(target));
      Skip(cursor, value);
      return;
    }
    done[keyed->id] = true;
  }
  const FieldDescription& field = *keyed->field;
  const Within within(path_, Step{field.yaml_key, yaml::kNotRecorded});
  Decode(cursor, value, Target{field.kind, field.record, field.named_kind, keyed->MemberIn(target.object)},
         nullptr);
}

// One entry of a text map. A null value sets an empty text only where the
// key has no value yet.
void Decoder::DecodeMapEntry(Cursor& cursor, const Item& value, const std::string& name, TextMap& map,
                             bool map_is_new) {
  const bool value_is_null = IsNull(value);
  std::string text;
  if (Decode(cursor, value, Target{Kind::kText, nullptr, {}, &text}, nullptr) ||
      (value_is_null && (map_is_new || !map.contains(name)))) {
    if (map.insert_or_assign(name, std::move(text)).second) Charge(kMapEntryBytes);
  }
}

// One message for every pair of equal keys, ordered by the earlier key and
// then the later one, as the reader reports them: a key given three times
// yields three messages. The messages grow with the square of the repeats,
// so they stop at a bound that only absurd texts reach.
void Decoder::ReportRepeats(const KeySet& keys, std::vector<Repeat>& repeats) {
  constexpr size_t kMaxRepeatMessages = 10000;
  struct Occurrence {
    size_t position;
    uint32_t line;
  };
  // The occurrences of each repeated key in the order of the text, its first
  // one included.
  std::stable_sort(repeats.begin(), repeats.end(),
                   [](const Repeat& a, const Repeat& b) { return a.first < b.first; });
  std::vector<std::vector<Occurrence>> groups;
  std::vector<const std::string*> texts;
  for (size_t i = 0; i < repeats.size(); ++i) {
    if (i == 0 || repeats[i].first != repeats[i - 1].first) {
      const KeySet::Key& first = keys.keys()[repeats[i].first];
      groups.push_back({Occurrence{first.position, first.line}});
      texts.push_back(&repeats[i].text);
    }
    groups.back().push_back(Occurrence{repeats[i].later, repeats[i].later_line});
  }
  struct Earlier {
    size_t position, group, index;
  };
  std::vector<Earlier> earlier;
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i + 1 < groups[g].size(); ++i) earlier.push_back(Earlier{groups[g][i].position, g, i});
  }
  std::sort(earlier.begin(), earlier.end(),
            [](const Earlier& a, const Earlier& b) { return a.position < b.position; });
  size_t reported = 0;
  for (const Earlier& key : earlier) {
    const std::vector<Occurrence>& group = groups[key.group];
    for (size_t later = key.index + 1; later < group.size(); ++later) {
      if (reported++ == kMaxRepeatMessages) return;
      AddError("line " + std::to_string(group[later].line) + ": mapping key " +
               text::Quote(*texts[key.group]) + " already defined at line " +
               std::to_string(group[key.index].line));
    }
  }
}

// Whether the i-th key reads as text, as merged keys are compared.
bool Decoder::KeyIsText(const KeySet& keys, size_t i, std::string& text) {
  const KeySet::Key& key = keys.keys()[i];
  Item item;
  if (key.type == ItemType::kAlias) {
    item = stream_.At(key.target);
  } else {
    item.type = key.type;
    item.quoted = key.quoted;
    item.tag = key.tag;
    item.value = keys.Text(key);
  }
  if (item.type != ItemType::kScalar) return false;
  Scalar scalar = Classify(item);
  if (scalar.resolved.type != ScalarType::kString) return false;
  text = std::move(scalar.text);
  return true;
}

void Decoder::ApplyMerge(size_t merge_index, const KeySet& keys, const Target& target, MergeScope* scope) {
  MergeScope own;
  if (scope == nullptr) {
    scope = &own;
    for (size_t i = 0; i < keys.keys().size(); ++i) {
      Count();
      std::string text;
      if (KeyIsText(keys, i, text)) own.insert(std::move(text));
    }
  }
  Item merge = stream_.At(merge_index);
  if (merge.type == ItemType::kSequence) {
    Cursor elements = Cursor::Replay(stream_, merge_index);
    Item item;
    elements.Next(item);
    while (elements.Next(item) && item.type != ItemType::kEnd) {
      MergeOne(item, target, scope);
      elements.SkipRest(item);
    }
    return;
  }
  MergeOne(merge, target, scope);
}

void Decoder::MergeOne(const Item& item, const Target& target, MergeScope* scope) {
  const Item* mapping = &item;
  Item aliased;
  if (item.type == ItemType::kAlias) {
    aliased = stream_.At(item.target);
    mapping = &aliased;
  }
  if (mapping->type != ItemType::kMapping) Fail("map merge requires map or sequence of maps as the value");
  Cursor replay = Cursor::Replay(stream_, item.index);
  Item first;
  replay.Next(first);
  Decode(replay, first, target, scope);
}

bool Decoder::DecodeSequence(Cursor& cursor, const Item& start, const Target& target) {
  Item item;
  if (target.kind == Kind::kTextList) {
    auto* list = static_cast<std::vector<std::string>*>(target.object);
    list->clear();
    while (cursor.Next(item) && item.type != ItemType::kEnd) {
      std::string text;
      if (Decode(cursor, item, Target{Kind::kText, nullptr, {}, &text}, nullptr)) {
        list->push_back(std::move(text));
        Charge(sizeof(std::string));
      }
    }
    return true;
  }
  if (target.kind == Kind::kRecordList) {
    const RecordContainers& containers = target.record->containers;
    containers.list_resize(target.object, 0);
    while (cursor.Next(item) && item.type != ItemType::kEnd) {
      size_t size = containers.list_size(target.object);
      const Within within(path_, Step{{}, size});
      void* element = containers.list_append(target.object);
      Charge(containers.element_size);
      if (!Decode(cursor, item, Target{Kind::kRecord, target.record, {}, element}, nullptr)) {
        containers.list_resize(target.object, size);
      }
    }
    return true;
  }
  const std::string start_tag = CollectionTag(start);
  Skip(cursor, start);
  TypeError(start, start_tag, {}, target);
  return false;
}

Status Decoder::Run(const RecordDescription& record, void* object) {
  std::optional<std::string> fatal;
  Cursor live = Cursor::Live(stream_);
  try {
    Item root;
    if (live.Next(root)) {
      Count();
      Decode(live, root, Target{Kind::kRecord, &record, {}, object}, nullptr);
    }
  } catch (const Fatal& failure) {
    fatal = failure.message;
  }
  // A syntax error anywhere in the document outranks what decoding found.
  Item rest;
  while (live.Next(rest)) {
  }
  if (unknown_ != nullptr) {
    // Keys reached through aliases and merge keys more than once count once.
    const auto at = [](const UnknownKey& key) { return std::pair(key.line, key.column); };
    std::stable_sort(unknown_->begin(), unknown_->end(),
                     [&](const UnknownKey& a, const UnknownKey& b) { return at(a) < at(b); });
    unknown_->erase(std::unique(unknown_->begin(), unknown_->end(),
                                [&](const UnknownKey& a, const UnknownKey& b) { return at(a) == at(b); }),
                    unknown_->end());
  }
  if (stream_.error()) return Error(*stream_.error());
  if (fatal) return Error(*fatal);
  if (errors_.empty()) return Ok();
  std::string message = "yaml: unmarshal errors:";
  for (const std::string& error : errors_) {
    message += "\n  ";
    message += error;
  }
  return Error(std::move(message));
}

}  // namespace

std::string UnknownKey::Message() const {
  std::string message = "unknown key " + text::Quote(key);
  if (!where.empty()) message += " in " + where;
  if (!suggestion.empty()) message += "; did you mean " + text::Quote(suggestion) + "?";
  return message;
}

std::string UnknownKey::Located() const {
  return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + Message();
}

Status DecodeInto(std::string_view text, const RecordDescription& record, void* object,
                  std::vector<UnknownKey>* unknown) {
  std::vector<UnknownKey> found;
  Decoder decoder(text, unknown != nullptr ? &found : nullptr);
  Status status = decoder.Run(record, object);
  if (unknown != nullptr) unknown->insert(unknown->end(), found.begin(), found.end());
  return status;
}

Result<Config> DecodeConfig(std::string_view text, std::vector<UnknownKey>* unknown) {
  Config config;
  Status status = DecodeInto(text, ConfigDescription(), &config, unknown);
  if (!status.ok()) return status.error();
  return config;
}

}  // namespace zorvan::config

/*
 * Reads a JSON pod list as a stream and hands each finished pod to a sink, without building a
 * tree. The parser pulls characters from PieceIterator, which pulls narrowed pieces from
 * PieceSource, and calls PodListHandler for every key, value and bracket. The handler keeps a
 * stack of the containers it reads, collects one item in slots, and checks it and passes it on
 * when the item ends. Failures of syntax and of content are kept apart, because parsing goes on
 * after a content failure and a later syntax failure takes precedence.
 */
#include "cluster/pod_list_reader.h"

#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cluster/json_read.h"
#include "cluster/pod_list_filter.h"

namespace zorvan::cluster {
namespace {

using nlohmann::json;

// Where the pieces of the text come from, shared by the copies of the
// iterator below.
struct PieceSource {
  const std::function<std::string_view()>* next = nullptr;
  bool ended = false;
  bool blank = true;  // nothing but JSON white space so far
  PodListFilter filter;
  std::string filtered;

  // The next piece for the reader, narrowed; empty at the end.
  std::string_view Next() {
    filtered.clear();
    // The filter may hold back a whole piece and add nothing. Returning that would look like the
    // end of the text, so the loop goes on until there is something to read or the source has
    // ended.
    while (filtered.empty() && !ended) {
      const std::string_view piece = (*next)();
      if (piece.empty()) {
        ended = true;
        // What Finish releases is returned as one last piece. The call after that skips the loop,
        // because ended is set, and returns the empty view.
        filter.Finish(filtered);
        break;
      }
      if (blank) blank = piece.find_first_not_of(" \t\r\n") == std::string_view::npos;
      filter.Feed(piece, filtered);
    }
    // The view points into filtered, which the next call clears, so a piece must be used up before
    // another is fetched.
    return filtered;
  }
};

// The pieces of the text as one run of characters for the JSON reader; the
// end is a default-constructed iterator.
class PieceIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  PieceIterator() = default;
  // Fetches the first piece at once, so that an iterator over an empty text already equals the
  // end.
  explicit PieceIterator(PieceSource* source) : source_(source) { Fill(); }

  char operator*() const { return *at_; }
  PieceIterator& operator++() {
    if (++at_ == end_) Fill();
    return *this;
  }
  PieceIterator operator++(int) {
    PieceIterator before = *this;
    ++*this;
    return before;
  }
  // Compares only whether both have reached the end; two unfinished iterators are equal wherever
  // they stand. That suffices for the parser's test against the end iterator.
  bool operator==(const PieceIterator& other) const { return (at_ == nullptr) == (other.at_ == nullptr); }

 private:
  void Fill() {
    const std::string_view piece = source_->Next();
    if (piece.empty()) {
      at_ = end_ = nullptr;
      return;
    }
    at_ = piece.data();
    end_ = at_ + piece.size();
  }

  PieceSource* source_ = nullptr;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
};

// A text member as the typed reading sees it: absent or null leave it
// empty, any other kind but a string is wrong.
struct TextSlot {
  std::string text;
  const char* wrong_kind = nullptr;
};

struct ConditionSlots {
  const char* wrong_kind = nullptr;
  TextSlot type, status, reason;
};

// The members of one item, kept until the item ends: a member named twice
// counts only the last time, and the checks run in a fixed order.
struct ItemSlots {
  const char* wrong_kind = nullptr;
  const char* metadata_wrong_kind = nullptr;
  TextSlot name, namespace_name;
  const char* status_wrong_kind = nullptr;
  const char* conditions_wrong_kind = nullptr;
  std::vector<ConditionSlots> conditions;
};

// Where the value being read goes.
enum class Place : uint8_t {
  kSkip,
  kTop,
  kItems,
  kItem,
  kMetadata,
  kStatus,
  kName,
  kNamespace,
  kConditions,
  kCondition,
  kType,
  kConditionStatus,
  kReason,
};

// The containers being read, and in an object the member being read.
enum class Frame : uint8_t { kList, kItems, kItem, kMetadata, kStatus, kConditions, kCondition };

class PodListHandler {
 public:
  explicit PodListHandler(PodSink& sink) : sink_(sink) {}

  const std::optional<std::string>& parse_failure() const { return parse_failure_; }
  const std::optional<std::string>& read_failure() const { return read_failure_; }

  bool null() { return Scalar(json::value_t::null, nullptr); }
  bool boolean(bool) { return Scalar(json::value_t::boolean, nullptr); }
  bool number_integer(json::number_integer_t) { return Scalar(json::value_t::number_integer, nullptr); }
  bool number_unsigned(json::number_unsigned_t) { return Scalar(json::value_t::number_unsigned, nullptr); }
  bool number_float(json::number_float_t, const std::string&) {
    return Scalar(json::value_t::number_float, nullptr);
  }
  bool string(std::string& text) { return Scalar(json::value_t::string, &text); }
  bool binary(json::binary_t&) { return true; }
  bool start_object(std::size_t) { return Open(json::value_t::object); }
  bool start_array(std::size_t) { return Open(json::value_t::array); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

  bool key(std::string& name) {
    // Inside an unread container keys are ignored, so a "name" nested there is not taken for the
    // pod's. It also leaves frames_.back() as the innermost container that is being read.
    if (skip_ != 0) return true;
    key_ = KeyPlace(frames_.back(), name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string reason = e.what();
    // Only a leading tag is removed; a "] " in a message without one stays.
    if (const size_t tag_end = reason.find("] ");
        reason.starts_with("[json.exception.") && tag_end != std::string::npos) {
      reason.erase(0, tag_end + 2);
    }
    parse_failure_ = std::move(reason);
    // Returning false stops the parser. The callbacks for values return true even after a content
    // failure, so that the rest of the text is still checked for syntax.
    return false;
  }

 private:
  static Place KeyPlace(Frame frame, std::string_view name) {
    switch (frame) {
      case Frame::kList: return name == "items" ? Place::kItems : Place::kSkip;
      case Frame::kItem:
        if (name == "metadata") return Place::kMetadata;
        return name == "status" ? Place::kStatus : Place::kSkip;
      case Frame::kMetadata:
        if (name == "name") return Place::kName;
        return name == "namespace" ? Place::kNamespace : Place::kSkip;
      case Frame::kStatus: return name == "conditions" ? Place::kConditions : Place::kSkip;
      case Frame::kCondition:
        if (name == "type") return Place::kType;
        if (name == "status") return Place::kConditionStatus;
        return name == "reason" ? Place::kReason : Place::kSkip;
      default: return Place::kSkip;
    }
  }

  // Elements of a list take their place from the list's frame, since no key precedes them; members
  // of an object take it from the last key.
  Place ValuePlace() const {
    if (frames_.empty()) return Place::kTop;
    switch (frames_.back()) {
      case Frame::kItems: return Place::kItem;
      case Frame::kConditions: return Place::kCondition;
      default: return key_;
    }
  }

  TextSlot* TextPlace(Place place) {
    switch (place) {
      case Place::kName: return &item_.name;
      case Place::kNamespace: return &item_.namespace_name;
      // Reached only inside a condition's frame, which is pushed after its slots were appended, so
      // back() is that condition.
      case Place::kType: return &item_.conditions.back().type;
      case Place::kConditionStatus: return &item_.conditions.back().status;
      case Place::kReason: return &item_.conditions.back().reason;
      default: return nullptr;
    }
  }

  // Takes in the start of a value at its place; true when the value is a
  // container to read into (its frame is then pushed).
  bool Begin(json::value_t type) {
    const bool is_null = type == json::value_t::null;
    const char* kind = KindName(type);
    switch (ValuePlace()) {
      case Place::kSkip: return false;
      case Place::kTop:
        if (type == json::value_t::object) return Push(Frame::kList);
        if (!is_null) Fail("pod list: expected an object, got " + std::string(kind));
        return false;
      case Place::kItems:
        // A second "items" replaces the first: the sink starts over, and a failure found in the
        // first is forgotten. With `{"items":[1],"items":[]}` the failure at items[0] is dropped
        // and the list reads as empty.
        sink_.Restart();
        read_failure_.reset();
        index_ = 0;
        if (type == json::value_t::array) return Push(Frame::kItems);
        if (!is_null) Fail("pod list.items: expected a list, got " + std::string(kind));
        return false;
      case Place::kItem:
        item_ = ItemSlots{};
        if (type == json::value_t::object) return Push(Frame::kItem);
        // A null item is not a failure. Its slots stay empty and EndItem passes on a pod with
        // empty names and no conditions.
        if (!is_null) item_.wrong_kind = kind;
        EndItem();
        return false;
      case Place::kMetadata:
        // Clears what an earlier "metadata" of the same item left, so `{"name":"a"}` followed by
        // `{}` ends with no name.
        item_.metadata_wrong_kind = nullptr;
        item_.name = TextSlot{};
        item_.namespace_name = TextSlot{};
        if (type == json::value_t::object) return Push(Frame::kMetadata);
        if (!is_null) item_.metadata_wrong_kind = kind;
        return false;
      case Place::kStatus:
        item_.status_wrong_kind = nullptr;
        item_.conditions_wrong_kind = nullptr;
        item_.conditions.clear();
        if (type == json::value_t::object) return Push(Frame::kStatus);
        if (!is_null) item_.status_wrong_kind = kind;
        return false;
      case Place::kConditions:
        item_.conditions_wrong_kind = nullptr;
        item_.conditions.clear();
        if (type == json::value_t::array) return Push(Frame::kConditions);
        if (!is_null) item_.conditions_wrong_kind = kind;
        return false;
      case Place::kCondition:
        item_.conditions.emplace_back();
        if (type == json::value_t::object) return Push(Frame::kCondition);
        if (!is_null) item_.conditions.back().wrong_kind = kind;
        return false;
      default: {
        // The remaining places are the five text slots, for which TextPlace gives a slot. An
        // object or list here is recorded as the wrong kind, and returning false makes Open skip
        // its contents.
        TextSlot& slot = *TextPlace(ValuePlace());
        slot = TextSlot{};
        if (!is_null && type != json::value_t::string) slot.wrong_kind = kind;
        return false;
      }
    }
  }

  bool Push(Frame frame) {
    frames_.push_back(frame);
    // Until the new container names a member, no value in it has a place of its own.
    key_ = Place::kSkip;
    return true;
  }

  bool Scalar(json::value_t type, std::string* text) {
    if (skip_ != 0) return true;
    const Place place = ValuePlace();
    // Begin empties the slot, so the text can be moved in only afterwards.
    Begin(type);
    if (text != nullptr) {
      if (TextSlot* slot = TextPlace(place)) slot->text = std::move(*text);
    }
    return true;
  }

  bool Open(json::value_t type) {
    // While skipping, Begin is not called and only the depth grows. For an unread `{"a":[1]}`
    // skip_ goes 1, 2, 1, 0, and reading resumes after the last bracket.
    if (skip_ != 0 || !Begin(type)) ++skip_;
    return true;
  }

  bool Close() {
    if (skip_ != 0) {
      --skip_;
      return true;
    }
    // With skip_ at zero the closing bracket belongs to a container that Push recorded, so the
    // stack is not empty.
    const Frame closed = frames_.back();
    frames_.pop_back();
    key_ = Place::kSkip;
    if (closed == Frame::kItem) EndItem();
    return true;
  }

  void Fail(std::string message) {
    // Keeps the first failure; later ones do not replace it.
    if (!read_failure_) read_failure_ = std::move(message);
  }

  // The checks of an item in the order a typed reading makes them; the first
  // failing item fails the list.
  void EndItem() {
    const size_t index = index_++;
    // After a failure later items are parsed but neither checked nor passed on, until another
    // "items" clears it.
    if (read_failure_) return;
    const std::string path = "items[" + std::to_string(index) + "]";
    if (item_.wrong_kind) return Fail(path + ": expected an object, got " + item_.wrong_kind);
    const std::string meta = path + ".metadata";
    // The order of these checks, not the order in the text, decides the message:
    // `{"status":1,"metadata":2}` is reported for its metadata.
    if (item_.metadata_wrong_kind)
      return Fail(meta + ": expected an object, got " + item_.metadata_wrong_kind);
    if (!CheckText(item_.name, meta + ".name") || !CheckText(item_.namespace_name, meta + ".namespace"))
      return;
    const std::string status = path + ".status";
    if (item_.status_wrong_kind) return Fail(status + ": expected an object, got " + item_.status_wrong_kind);
    if (item_.conditions_wrong_kind) {
      return Fail(status + ".conditions: expected a list, got " + item_.conditions_wrong_kind);
    }
    Pod pod;
    pod.name = std::move(item_.name.text);
    pod.namespace_name = std::move(item_.namespace_name.text);
    pod.conditions.reserve(item_.conditions.size());
    for (size_t c = 0; c < item_.conditions.size(); ++c) {
      ConditionSlots& entry = item_.conditions[c];
      const std::string entry_path = status + ".conditions[" + std::to_string(c) + "]";
      // Conditions are checked one after the other, each completely, so a bad reason in
      // conditions[0] is reported before a bad type in conditions[1].
      if (entry.wrong_kind) return Fail(entry_path + ": expected an object, got " + entry.wrong_kind);
      if (!CheckText(entry.type, entry_path + ".type") || !CheckText(entry.status, entry_path + ".status") ||
          !CheckText(entry.reason, entry_path + ".reason")) {
        return;
      }
      pod.conditions.push_back(
          {std::move(entry.type.text), std::move(entry.status.text), std::move(entry.reason.text)});
    }
    // The pod leaves before the list is known to be good. If a later item or the syntax fails, the
    // sink has already received the earlier pods, so its contents count only once ReadPodList has
    // returned Ok.
    sink_.Add(std::move(pod));
  }

  bool CheckText(const TextSlot& slot, const std::string& path) {
    if (slot.wrong_kind == nullptr) return true;
    Fail(path + ": expected a string, got " + slot.wrong_kind);
    return false;
  }

  PodSink& sink_;
  std::vector<Frame> frames_;
  Place key_ = Place::kSkip;
  size_t skip_ = 0;  // depth inside a container whose contents are not read
  size_t index_ = 0;
  ItemSlots item_;
  std::optional<std::string> parse_failure_;
  std::optional<std::string> read_failure_;
};

}  // namespace

Status ReadPodList(const std::function<std::string_view()>& next, PodSink& sink) {
  PieceSource source;
  source.next = &next;
  PodListHandler handler(sink);
  // The result needs no check here: a syntax failure goes through parse_error, which stores its
  // message.
  json::sax_parse(PieceIterator(&source), PieceIterator(), &handler);
  // Syntax comes first: for `{"items":[1` the handler has already noted items[0] as wrong, yet the
  // early end of the text is what gets reported.
  if (handler.parse_failure()) {
    // Blankness is judged on the pieces before filtering. An empty text and one of white space
    // alone both get this message in place of the library's.
    if (source.blank && source.ended) return Error("unexpected end of JSON input");
    return Error(*handler.parse_failure());
  }
  if (handler.read_failure()) return Error(*handler.read_failure());
  return Ok();
}

}  // namespace zorvan::cluster

/*
 * Copies JSON text through in pieces while shortening the object members that a small table of
 * names does not list. Feed alternates between two state machines over the same bytes: Pass copies
 * text and keeps a stack of open containers with their roles, and Skip checks one unlisted value
 * while holding it back. Pass stops in front of that value's first character and Skip returns the
 * position where it ended, so they hand over by index. The state that must outlast a call lives in
 * members, because a piece may end inside a key, an escape or a number.
 */
#include "cluster/pod_list_filter.h"

#include <algorithm>

namespace zorvan::cluster {
namespace {

// A value held back longer than this is passed on as it is.
constexpr size_t kLongestHeld = size_t{1} << 20;
// Values nested deeper are passed on as they are, so that no token costs
// more than this many openings.
constexpr size_t kDeepestCut = 64;
// Longer numbers might not fit the reader's integers.
constexpr size_t kLongestNumber = 15;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Wider than JSON's numbers and literals: `1x` is one run too. Pass needs only the place where a
// run ends and leaves judging it to the reader.
bool IsScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
         c == '-';
}

// Where the run of characters from `at` that need no look ends: plain
// string characters, or blanks.
size_t EndOfPlainText(std::string_view text, size_t at) {
  // Stops at a quote, a backslash, a control character or a non-ASCII byte, so callers examine
  // only those one by one. Returns text.size() when the piece ends first.
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
    ++at;
  }
  return at;
}

size_t EndOfBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The states of a number: after a minus, after a leading zero, in the
// integer digits, after the point, in the fraction, after "e", after its
// sign, in the exponent.
enum NumberState : uint8_t { kMinus, kZero, kInteger, kPoint, kFraction, kE, kExponentSign, kExponent, kBad };

// kBad says that c does not continue the number, which need not make the number wrong: in `10,`
// the comma gives kBad after a complete 10. The caller tells the two cases apart with
// NumberComplete.
NumberState NextNumberState(NumberState state, char c) {
  const bool digit = IsDigit(c);
  switch (state) {
    case kMinus:
      if (c == '0') return kZero;
      return digit ? kInteger : kBad;
    case kZero:
    case kInteger:
      if (c == '.') return kPoint;
      if (c == 'e' || c == 'E') return kE;
      // A leading zero takes no further digit, so `01` ends the number at 0 and leaves the 1 as a
      // stray character after a value.
      return state == kInteger && digit ? kInteger : kBad;
    case kPoint: return digit ? kFraction : kBad;
    case kFraction:
      if (c == 'e' || c == 'E') return kE;
      return digit ? kFraction : kBad;
    case kE:
      if (c == '+' || c == '-') return kExponentSign;
      return digit ? kExponent : kBad;
    case kExponentSign:
    case kExponent: return digit ? kExponent : kBad;
    default: return kBad;
  }
}

// False for `-`, `1.`, `1e` and `1e+`, which all still need a digit.
bool NumberComplete(uint8_t state) {
  return state == kZero || state == kInteger || state == kFraction || state == kExponent;
}

}  // namespace

// Must list at least the names that KeyPlace in pod_list_reader.cc reads, or their values would
// reach the handler altered. Roles without a list, kOther among them, want everything, so nothing
// is cut inside them.
bool PodListFilter::Wanted(Role role, std::string_view key) {
  switch (role) {
    case Role::kList: return key == "items";
    case Role::kItem: return key == "metadata" || key == "status";
    case Role::kMetadata: return key == "name" || key == "namespace";
    case Role::kStatus: return key == "conditions";
    case Role::kCondition: return key == "type" || key == "status" || key == "reason";
    default: return true;
  }
}

// Applies to object members only. Elements of an array are passed on, which keeps their number and
// their indexes in error messages. An escaped key is not decoded here, so its value is kept
// whatever the name.
bool PodListFilter::Skips() const {
  return expect_ == Expect::kValue && !frames_.empty() && frames_.back().object && !key_escaped_ &&
         !Wanted(frames_.back().role, key_);
}

// Looks at the top frame as the parent, so it has to run before the new container is pushed. A
// container of the wrong kind, such as a list under "metadata", becomes kOther and is passed on
// whole, leaving the reader to report it.
PodListFilter::Role PodListFilter::RoleOf(char open) const {
  if (frames_.empty()) return open == '{' ? Role::kList : Role::kOther;
  const Frame& parent = frames_.back();
  if (!parent.object) {
    if (parent.role == Role::kItems && open == '{') return Role::kItem;
    if (parent.role == Role::kConditions && open == '{') return Role::kCondition;
    return Role::kOther;
  }
  if (key_escaped_) return Role::kOther;
  if (parent.role == Role::kList && key_ == "items" && open == '[') return Role::kItems;
  if (parent.role == Role::kItem && key_ == "metadata" && open == '{') return Role::kMetadata;
  if (parent.role == Role::kItem && key_ == "status" && open == '{') return Role::kStatus;
  if (parent.role == Role::kStatus && key_ == "conditions" && open == '[') return Role::kConditions;
  return Role::kOther;
}

void PodListFilter::Feed(std::string_view piece, std::string& out) {
  size_t at = 0;
  while (at < piece.size()) {
    // Tested on every round, since Skip can give up in the middle of a piece; the rest of that
    // piece, from the offending character on, is then copied here.
    if (given_up_) {
      out.append(piece.substr(at));
      return;
    }
    at = skipping_ ? Skip(piece, at, out) : Pass(piece, at, out);
  }
}

void PodListFilter::Finish(std::string& out) {
  // The text ended inside a skipped value. Handing on the held part uncut lets the reader meet the
  // same early end. For a doubtful value held_ is already empty, as its parts went out when they
  // arrived.
  if (skipping_) out += held_;
  held_.clear();
  skipping_ = false;
}

// Follows the text that is passed on unchanged, as far as it is well formed
// (where it is not, the reader fails there and nothing after matters).
size_t PodListFilter::Pass(std::string_view text, size_t at, std::string& out) {
  const size_t start = at;
  const auto after_value = [this] { expect_ = frames_.empty() ? Expect::kEnd : Expect::kAfterValue; };
  for (; at < text.size(); ++at) {
    if (in_string_ && !escaped_) {
      const size_t end = EndOfPlainText(text, at);
      // Appending, not assigning, lets a key span pieces: `"meta` and then `data"` still give
      // metadata.
      if (in_key_) key_.append(text.substr(at, end - at));
      at = end;
    } else if (!in_scalar_) {
      at = EndOfBlanks(text, at);
    }
    if (at == text.size()) break;
    const char c = text[at];
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
        if (in_key_) key_escaped_ = true;
        continue;
      } else if (c == '"') {
        in_string_ = false;
        if (in_key_) {
          in_key_ = false;
          expect_ = Expect::kColon;
        } else {
          after_value();
        }
        continue;
      }
      if (in_key_) key_ += c;
      continue;
    }
    if (in_scalar_) {
      // The character that ends a scalar is not part of it and still has to be handled below: in
      // `1}` the brace ends the number and then closes the object.
      if (IsScalarChar(c)) continue;
      in_scalar_ = false;
      after_value();
    }
    if (IsBlank(c)) continue;
    const bool value_starts = c != ':' && c != ',' && c != '}' && c != ']';
    // Leaves the value's first character unconsumed, so that Skip sees the value from its
    // beginning.
    if (value_starts && Skips()) {
      out.append(text.substr(start, at - start));
      StartSkipping();
      return at;
    }
    switch (c) {
      case '"':
        if (expect_ == Expect::kKey) {
          in_key_ = true;
          key_.clear();
          key_escaped_ = false;
        }
        in_string_ = true;
        break;
      case ':': expect_ = Expect::kValue; break;
      case ',':
        if (frames_.empty()) {
          expect_ = Expect::kEnd;
        } else {
          expect_ = frames_.back().object ? Expect::kKey : Expect::kValue;
        }
        break;
      case '{':
      case '[':
        frames_.push_back({RoleOf(c), c == '{'});
        expect_ = c == '{' ? Expect::kKey : Expect::kValue;
        break;
      case '}':
      case ']':
        if (!frames_.empty()) frames_.pop_back();
        after_value();
        break;
      default: in_scalar_ = true; break;
    }
  }
  out.append(text.substr(start));
  return at;
}

void PodListFilter::StartSkipping() {
  skipping_ = true;
  skip_objects_.clear();
  skip_expect_ = Expect::kValue;
  skip_key_ = false;
  skip_just_opened_ = false;
  token_ = Token::kNone;
  doubtful_ = false;
  held_.clear();
  // npos stands for no string or number so far. A value such as `true` or `[null]` ends that way
  // and is handed on whole.
  last_token_ = std::string::npos;
}

// The reader quotes what it read since the last string or number began when
// it fails, so the value is handed on as its last string or number and what
// follows it, behind the openings that make that a value and the line feeds
// and blanks that put it where it stood.
void PodListFilter::EndSkipping(std::string& out) {
  const std::string_view value = held_;
  // A value found too long while held has already been handed on whole,
  // and its last token with it.
  if (doubtful_ || last_token_ == std::string::npos || last_token_ > value.size()) {
    out += value;
  } else {
    // For `{"a": [1,\n  2]}` the last token is the 2, with one line feed before it and column 2.
    // The result is `{"":[`, a line feed, two blanks and `2]}`.
    const auto lines = static_cast<size_t>(std::count(value.begin(), value.begin() + last_token_, '\n'));
    const size_t line_start = lines == 0 ? 0 : value.rfind('\n', last_token_) + 1;
    const size_t column = last_token_ - line_start;
    // On a single line the opening takes up part of the padding: for `{"a": "b", "c": "d"}` the
    // token is at column 16 and the opening has 4 characters, leaving 12 blanks. This test keeps
    // that unsigned subtraction from wrapping.
    if (lines == 0 && column < opening_.size()) {
      out += value;
    } else {
      out += opening_;
      out.append(lines, '\n');
      out.append(lines == 0 ? column - opening_.size() : column, ' ');
      out.append(value.substr(last_token_));
    }
  }
  held_.clear();
  skipping_ = false;
  // A skipped value is always an object member, so a frame is open and kEnd cannot apply.
  expect_ = Expect::kAfterValue;
}

void PodListFilter::GiveUp(std::string& out) {
  out += held_;
  held_.clear();
  skipping_ = false;
  given_up_ = true;
}

// Checks the value being skipped, holding it back until it ends.
size_t PodListFilter::Skip(std::string_view text, size_t at, std::string& out) {
  const size_t start = at;
  // Takes the characters from start up to `end` into the value.
  const auto keep = [&](size_t end) {
    const std::string_view part = text.substr(start, end - start);
    // Bounds the memory for one value. Once in doubt, the held text goes out first and later parts
    // follow directly, which keeps the order; the syntax checks carry on.
    if (!doubtful_ && held_.size() + part.size() > kLongestHeld) doubtful_ = true;
    if (doubtful_) {
      out += held_;
      held_.clear();
      out.append(part);
      return;
    }
    held_.append(part);
  };
  // A string or a number begins at `at`: what follows it in the value is
  // what the reader quotes when it fails after the value.
  const auto token_starts = [&](size_t at) {
    if (skip_objects_.size() > kDeepestCut) doubtful_ = true;
    if (doubtful_) return;
    // An offset into the whole value: held_ has the earlier pieces, and at - start counts within
    // this one.
    last_token_ = held_.size() + (at - start);
    opening_.clear();
    for (size_t level = 0; level < skip_objects_.size(); ++level) {
      const bool innermost = level + 1 == skip_objects_.size();
      if (!skip_objects_[level]) {
        opening_ += '[';
      } else {
        // Runs before skip_expect_ moves on, as it decides whether the innermost object is at a
        // key or a value. At "c" in `[{"a":{"c"` the opening is `[{"":{`; at that member's value
        // it would be `[{"":{"":`.
        opening_ += innermost && skip_expect_ == Expect::kKey ? "{" : "{\"\":";
      }
    }
  };
  // Takes in the text before the offending character and returns its position, so Feed copies that
  // character and the rest exactly once.
  const auto invalid = [&](size_t end) {
    keep(end);
    GiveUp(out);
    return end;
  };
  bool ended = false;
  const auto value_done = [&] {
    skip_expect_ = Expect::kAfterValue;
    skip_just_opened_ = false;
    if (skip_objects_.empty()) ended = true;
  };
  for (; at < text.size(); ++at) {
    if (token_ == Token::kString) {
      at = EndOfPlainText(text, at);
    } else if (token_ == Token::kNone) {
      at = EndOfBlanks(text, at);
    }
    if (at == text.size()) break;
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    switch (token_) {
      case Token::kString:
        if (c == '"') {
          token_ = Token::kNone;
          if (skip_key_) {
            skip_key_ = false;
            skip_expect_ = Expect::kColon;
          } else {
            value_done();
          }
        } else if (c == '\\') {
          token_ = Token::kEscape;
        } else if (byte < 0x20) {
          return invalid(at);
        } else if (byte >= 0x80) {
          doubtful_ = true;  // the reader checks UTF-8
        }
        break;
      case Token::kEscape:
        if (c == 'u') {
          token_ = Token::kUnicode;
          hex_left_ = 4;
        } else if (std::string_view("\"\\/bfnrt").find(c) != std::string_view::npos) {
          token_ = Token::kString;
        } else {
          return invalid(at);
        }
        break;
      case Token::kUnicode:
        if (!IsHexDigit(c)) return invalid(at);
        if (hex_left_ == 4 && (c == 'd' || c == 'D')) doubtful_ = true;  // maybe a surrogate
        if (--hex_left_ == 0) token_ = Token::kString;
        break;
      case Token::kLiteral:
        // literal_left_ views a string constant, not the piece, so it stays valid when `tr` and
        // `ue` arrive separately.
        if (c != literal_left_.front()) return invalid(at);
        literal_left_.remove_prefix(1);
        if (literal_left_.empty()) {
          token_ = Token::kNone;
          value_done();
        }
        break;
      case Token::kNumber: {
        const NumberState next = NextNumberState(static_cast<NumberState>(number_state_), c);
        if (next != kBad) {
          number_state_ = next;
          // The length counts the sign and the point too. The 16th character, or an exponent, puts
          // the whole value in doubt.
          if (next == kE || ++number_length_ > kLongestNumber) doubtful_ = true;
          break;
        }
        if (!NumberComplete(number_state_)) return invalid(at);
        token_ = Token::kNone;
        value_done();
        // A number has no closing character, so its end shows only at the next one. If the number
        // was the whole value, that character goes back to Pass; otherwise it falls through and is
        // handled as punctuation.
        if (ended) {
          keep(at);
          EndSkipping(out);
          return at;
        }
        [[fallthrough]];
      }
      case Token::kNone:
        if (IsBlank(c)) break;
        switch (c) {
          case '"':
            if (skip_expect_ != Expect::kKey && skip_expect_ != Expect::kValue) return invalid(at);
            skip_key_ = skip_expect_ == Expect::kKey;
            token_starts(at);
            token_ = Token::kString;
            break;
          case ':':
            if (skip_expect_ != Expect::kColon) return invalid(at);
            skip_expect_ = Expect::kValue;
            break;
          case ',':
            if (skip_expect_ != Expect::kAfterValue || skip_objects_.empty()) return invalid(at);
            skip_expect_ = skip_objects_.back() ? Expect::kKey : Expect::kValue;
            skip_just_opened_ = false;
            break;
          case '{':
          case '[':
            if (skip_expect_ != Expect::kValue) return invalid(at);
            skip_objects_.push_back(c == '{');
            skip_expect_ = c == '{' ? Expect::kKey : Expect::kValue;
            skip_just_opened_ = true;
            break;
          case '}':
          case ']': {
            const bool object = c == '}';
            const Expect empty_expect = object ? Expect::kKey : Expect::kValue;
            // Allows `[]` and `{}` through skip_just_opened_, but refuses `[1,]`, where the comma
            // has cleared it, and `{"a":}`, where a value and not a key is due.
            if (skip_objects_.empty() || skip_objects_.back() != object ||
                !(skip_expect_ == Expect::kAfterValue ||
                  (skip_expect_ == empty_expect && skip_just_opened_))) {
              return invalid(at);
            }
            skip_objects_.pop_back();
            value_done();
            break;
          }
          case 't':
          case 'f':
          case 'n':
            if (skip_expect_ != Expect::kValue) return invalid(at);
            token_ = Token::kLiteral;
            literal_left_ = c == 't' ? "rue" : c == 'f' ? "alse" : "ull";
            break;
          default:
            if (skip_expect_ != Expect::kValue || (c != '-' && !IsDigit(c))) return invalid(at);
            token_starts(at);
            token_ = Token::kNumber;
            number_state_ = c == '-' ? kMinus : c == '0' ? kZero : kInteger;
            number_length_ = 1;
            break;
        }
        break;
    }
    if (ended) {
      keep(at + 1);
      EndSkipping(out);
      return at + 1;
    }
  }
  // The piece ran out inside the value. What was read is held, or passed on when in doubt, and the
  // next Feed resumes from the members.
  keep(at);
  return at;
}

}  // namespace zorvan::cluster

/*
 * Walks a text once from start to end and accepts it if it is a single JSON value, without
 * building anything from it. Scanner's methods share one position: each begins at the first
 * character of its part and, on success, leaves the position just after the last. Value handles
 * nesting with its own stack and hands strings, numbers and literals to Scalar. The first failure
 * is passed straight up, so the reason names the earliest fault in the text.
 */
#include "cloud/json_syntax.h"

#include <string>
#include <vector>

#include "text/quote.h"

namespace zorvan::cloud {
namespace {

// The deepest nesting accepted; it also bounds the size of the stack in Value.
constexpr size_t kMaxNesting = 10000;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The byte as Go's scanner names it: the code point of the same number,
// quoted between single quotes.
std::string QuoteChar(char c) {
  // The two quote characters are written out here because the quoting below is meant for text
  // between double quotes.
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  const auto code = static_cast<unsigned char>(c);
  std::string utf8;
  if (code < 0x80) {
    utf8 += c;
  } else {
    // Bytes from 0x80 up become the two-byte UTF-8 form of the code point with that number: 0xC3
    // gives 0xC3 0x83, which is U+00C3.
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  const std::string quoted = text::Quote(utf8);
  // Exchanges the outer double quotes for single ones and keeps the escapes between them.
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

Error InvalidCharacter(char c, std::string_view context) {
  return Error("invalid character " + QuoteChar(c) + " " + std::string(context));
}

Error UnexpectedEnd() {
  return Error("unexpected end of JSON input");
}

enum class Container { kObject, kArray };

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  Status Run() {
    if (Status s = Value(); !s) return s;
    SkipSpace();
    // Only blanks may follow the value. In "01" the number ends after the 0, so the 1 is reported
    // here.
    if (pos_ < text_.size()) return InvalidCharacter(text_[pos_], "after top-level value");
    return Ok();
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Valid only when AtEnd is false.
  char Peek() const { return text_[pos_]; }
  // Like Peek, but the end of the input reads as a blank: inside a literal,
  // a number or an escape, that is what the reason names.
  char Current() const { return AtEnd() ? ' ' : text_[pos_]; }

  // One value, with its nested values walked through an explicit stack so
  // that deep nesting cannot exhaust the call stack.
  Status Value() {
    // The containers still open, innermost last. Each turn of the outer loop reads the start of
    // one value.
    std::vector<Container> stack;
    for (;;) {
      SkipSpace();
      if (AtEnd()) return UnexpectedEnd();
      const char c = Peek();
      if (c == '{' || c == '[') {
        ++pos_;
        // With 10000 containers open, the next opening bracket is refused.
        if (stack.size() >= kMaxNesting) return Error("exceeded max depth");
        stack.push_back(c == '{' ? Container::kObject : Container::kArray);
        SkipSpace();
        if (AtEnd()) return UnexpectedEnd();
        if (c == '{') {
          // An empty object must be closed here, because ObjectKey insists on a quote. The closed
          // object then counts as a complete value below.
          if (Peek() == '}') {
            ++pos_;
            stack.pop_back();
          } else if (Status s = ObjectKey(); !s) {
            return s;
          } else {
            // The key and colon are read, so the next turn reads the member's value.
            continue;
          }
        } else if (Peek() == ']') {
          ++pos_;
          stack.pop_back();
        } else {
          continue;
        }
      } else if (Status s = Scalar(); !s) {
        return s;
      }
      // After a complete value: close containers or move to the next element.
      for (;;) {
        if (stack.empty()) return Ok();
        SkipSpace();
        if (AtEnd()) return UnexpectedEnd();
        const char next = Peek();
        if (stack.back() == Container::kObject) {
          if (next == ',') {
            ++pos_;
            // Asking for a key right after the comma is what refuses {"a":1,}.
            if (Status s = ObjectKey(); !s) return s;
            break;
          }
          if (next != '}') return InvalidCharacter(next, "after object key:value pair");
        } else {
          if (next == ',') {
            ++pos_;
            // Leaves only the inner loop; the outer one then requires another value, so "[1,]"
            // fails at the bracket.
            break;
          }
          if (next != ']') return InvalidCharacter(next, "after array element");
        }
        // The closed container is itself a complete value of the one around it, so the loop goes
        // round again: "[[1]]" closes twice here.
        ++pos_;
        stack.pop_back();
      }
    }
  }

  // A member's key and colon; the value follows.
  Status ObjectKey() {
    SkipSpace();
    if (AtEnd()) return UnexpectedEnd();
    if (Peek() != '"') return InvalidCharacter(Peek(), "looking for beginning of object key string");
    if (Status s = String(); !s) return s;
    SkipSpace();
    if (AtEnd()) return UnexpectedEnd();
    if (Peek() != ':') return InvalidCharacter(Peek(), "after object key");
    ++pos_;
    return Ok();
  }

  Status Scalar() {
    const char c = Peek();
    switch (c) {
      case '"': return String();
      case 't': return Literal("true");
      case 'f': return Literal("false");
      case 'n': return Literal("null");
      default: break;
    }
    if (c == '-' || IsDigit(c)) return Number();
    return InvalidCharacter(c, "looking for beginning of value");
  }

  // Scalar has already matched the first letter, so comparing starts with the second. "not json"
  // fails at the o, where null needs a u.
  Status Literal(std::string_view word) {
    ++pos_;
    for (size_t i = 1; i < word.size(); ++i, ++pos_) {
      if (Current() != word[i]) {
        return InvalidCharacter(
            Current(), "in literal " + std::string(word) + " (expecting " + QuoteChar(word[i]) + ")");
      }
    }
    return Ok();
  }

  Status String() {
    ++pos_;
    for (;;) {
      if (AtEnd()) return UnexpectedEnd();
      const char c = Peek();
      ++pos_;
      if (c == '"') return Ok();
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
      // refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return InvalidCharacter(c, "in string literal");
      if (c != '\\') continue;
      // If the text ends after the backslash, this is a blank, which the default case reports.
      const char escape = Current();
      ++pos_;
      switch (escape) {
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case '\\':
        case '/':
        case '"': break;
        case 'u':
          for (int i = 0; i < 4; ++i, ++pos_) {
            // Only the four digits are checked; unpaired surrogates pass.
            if (!IsHex(Current())) return InvalidCharacter(Current(), "in \\u hexadecimal character escape");
          }
          break;
        default: return InvalidCharacter(escape, "in string escape code");
      }
    }
  }

  // Numbers may end the input, so running out of text inside the digits is
  // only an error where a digit is still required.
  Status Number() {
    if (Peek() == '-') {
      ++pos_;
      if (!IsDigit(Current())) return InvalidCharacter(Current(), "in numeric literal");
    }
    // A leading zero stands alone, so any digit after it is left for the caller to refuse.
    if (Peek() == '0') {
      ++pos_;
    } else {
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    if (!AtEnd() && Peek() == '.') {
      ++pos_;
      // At least one digit must follow the point, so "1." fails with a blank as the named
      // character.
      if (!IsDigit(Current())) return InvalidCharacter(Current(), "after decimal point in numeric literal");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (!IsDigit(Current())) return InvalidCharacter(Current(), "in exponent of numeric literal");
      while (!AtEnd() && IsDigit(Peek())) ++pos_;
    }
    return Ok();
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

Status CheckJSONSyntax(std::string_view text) {
  return Scanner(text).Run();
}

}  // namespace zorvan::cloud

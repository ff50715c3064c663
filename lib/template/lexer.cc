/*
 * Cuts template source into text, action tokens and errors. Run alternates between LexText,
 * outside the delimiters, and LexInsideAction, within them; these consume input, append items and
 * return the next state. All steps share one cursor: start_ marks where the pending item begins
 * and pos_ how far reading has got, and Emit or Ignore closes that gap before the next item.
 * Spaces beside trim markers are dropped here, and well-formed comments leave no item. The list
 * ends with a kEOF or a kError item.
 */
#include "lexer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "go_quote.h"

namespace text_template {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
constexpr int kEof = -1;

bool IsSpace(int r) {
  return r == ' ' || r == '\t' || r == '\r' || r == '\n';
}

// Letters beyond ASCII are accepted as a whole UTF-8 sequence; the engine
// carries no Unicode letter tables.
bool IsAlphaNumeric(int r) {
  return r == '_' || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r >= 0x80;
}

// The space is part of the marker: "{{- 3}}" trims, while "{{-3}}" holds the number -3.
bool HasLeftTrimMarker(std::string_view s) {
  return s.size() >= 2 && s[0] == '-' && IsSpace(s[1]);
}
bool HasRightTrimMarker(std::string_view s) {
  return s.size() >= 2 && IsSpace(s[0]) && s[1] == '-';
}

size_t LeftTrimLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsSpace(s[n])) ++n;
  return n;
}

size_t RightTrimLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsSpace(s[s.size() - 1 - n])) ++n;
  return n;
}

// kKeyword doubles as the answer for a word that is no keyword; LexIdentifier relies on this.
ItemType Keyword(std::string_view word) {
  if (word == "block") return ItemType::kBlock;
  if (word == "break") return ItemType::kBreak;
  if (word == "continue") return ItemType::kContinue;
  if (word == "define") return ItemType::kDefine;
  if (word == "else") return ItemType::kElse;
  if (word == "end") return ItemType::kEnd;
  if (word == "if") return ItemType::kIf;
  if (word == "range") return ItemType::kRange;
  if (word == "nil") return ItemType::kNil;
  if (word == "template") return ItemType::kTemplate;
  if (word == "with") return ItemType::kWith;
  return ItemType::kKeyword;
}

enum class State { kText, kInside, kStop };

class Lexer {
 public:
  explicit Lexer(std::string_view input) : input_(input) {}

  // Moves the list out, so a Lexer serves for one run.
  std::vector<Item> Run() {
    State state = State::kText;
    while (state != State::kStop) state = state == State::kText ? LexText() : LexInsideAction();
    return std::move(items_);
  }

 private:
  // Returns the first byte of a sequence, not the decoded character; messages decode it again at
  // pos_ - width_. At the end of input width_ is 0, which makes a following Backup do nothing.
  int Next() {
    if (pos_ >= input_.size()) {
      width_ = 0;
      return kEof;
    }
    unsigned char c = static_cast<unsigned char>(input_[pos_]);
    width_ = 1;
    if (c >= 0x80) {
      // A whole UTF-8 sequence counts as one character.
      size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      width_ = std::min(len, input_.size() - pos_);
    }
    pos_ += width_;
    if (c == '\n') ++line_;
    return c;
  }
  // Undoes just the latest Next, including its line count. width_ is not cleared, so a second
  // Backup would step back by the same width again.
  void Backup() {
    pos_ -= width_;
    if (width_ == 1 && input_[pos_] == '\n') --line_;
  }
  int Peek() {
    int r = Next();
    Backup();
    return r;
  }
  // The item carries the line on which it starts, so a raw string over several lines reports its
  // first one.
  void Emit(ItemType type) {
    items_.push_back(Item{type, start_, input_.substr(start_, pos_ - start_), start_line_, {}});
    start_ = pos_;
    start_line_ = line_;
  }
  void Ignore() {
    start_ = pos_;
    start_line_ = line_;
  }
  // The caller must keep n within the remaining input. width_ is not updated, so Backup must not
  // directly follow a Skip.
  void Skip(size_t n) {
    // Long texts are skipped whole: count their lines with memchr.
    const char* at = input_.data() + pos_;
    const char* const end = at + n;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) != nullptr) {
      ++line_;
      ++at;
    }
    pos_ += n;
  }
  bool Accept(std::string_view valid) {
    int r = Next();
    // A value from 0x80 up is only the lead byte of a longer character, so it is never compared
    // with the ASCII set.
    if (r != kEof && r < 0x80 && valid.find(static_cast<char>(r)) != std::string_view::npos) return true;
    Backup();
    return false;
  }
  void AcceptRun(std::string_view valid) {
    while (Accept(valid)) {
    }
  }
  // The item has no text, only the message, and is placed at the start of the pending item.
  // Returning kStop makes it the last one.
  State Error(std::string message) {
    items_.push_back(Item{ItemType::kError, start_, {}, start_line_, std::move(message)});
    return State::kStop;
  }
  bool AtTerminator() {
    int r = Peek();
    if (IsSpace(r)) return true;
    switch (r) {
      case kEof:
      case '.':
      case ',':
      case '|':
      case ':':
      case ')':
      case '(': return true;
      // Only a whole right delimiter ends a word: "{{.X}" is a bad character.
      case '}': return input_.substr(pos_).starts_with(kRightDelim);
      default: return false;
    }
  }
  // Whether a right delimiter starts at pos_, and whether it has a trim marker.
  std::pair<bool, bool> AtRightDelim() const {
    std::string_view rest = input_.substr(pos_);
    if (HasRightTrimMarker(rest) && rest.substr(2).starts_with(kRightDelim)) return {true, true};
    if (rest.starts_with(kRightDelim)) return {true, false};
    return {false, false};
  }
  // Expects the bad character to have just been read with Next, so that pos_ - width_ is its first
  // byte.
  std::string BadCharacter(int r) {
    if (r == kEof) return "bad character U+FFFFFFFF";
    return "bad character " + DescribeRune(DecodeRuneAt(input_, pos_ - width_));
  }

  State LexText() {
    size_t x = input_.find(kLeftDelim, pos_);
    if (x == std::string_view::npos) {
      Skip(input_.size() - pos_);
      if (pos_ > start_) Emit(ItemType::kText);
      Emit(ItemType::kEOF);
      return State::kStop;
    }
    Skip(x - pos_);
    size_t trim = 0;
    // The marker lies after the delimiter but affects the text before it: for "ab  {{- x" the text
    // runs to offset 4, trim is 2 and the item is "ab".
    if (HasLeftTrimMarker(input_.substr(pos_ + kLeftDelim.size()))) {
      trim = RightTrimLength(input_.substr(start_, pos_ - start_));
    }
    // Text made up entirely of trimmed spaces gives no item.
    if (pos_ - trim > start_) {
      items_.push_back(
          Item{ItemType::kText, start_, input_.substr(start_, pos_ - trim - start_), start_line_, {}});
    }
    Ignore();
    return LexLeftDelim();
  }

  State LexLeftDelim() {
    Skip(kLeftDelim.size());
    bool trim = HasLeftTrimMarker(input_.substr(pos_));
    size_t after_marker = trim ? 2 : 0;
    if (input_.substr(pos_ + after_marker).starts_with(kLeftComment)) {
      Skip(after_marker);
      Ignore();
      return LexComment();
    }
    Emit(ItemType::kLeftDelim);
    Skip(after_marker);
    Ignore();
    paren_depth_ = 0;
    return State::kInside;
  }

  State LexComment() {
    Skip(kLeftComment.size());
    size_t x = input_.find(kRightComment, pos_);
    if (x == std::string_view::npos) return Error("unclosed comment");
    Skip(x - pos_ + kRightComment.size());
    auto [delim, trim] = AtRightDelim();
    if (!delim) return Error("comment ends before closing delimiter");
    if (trim) Skip(2);
    Skip(kRightDelim.size());
    if (trim) Skip(LeftTrimLength(input_.substr(pos_)));
    Ignore();
    return State::kText;
  }

  State LexRightDelim() {
    bool trim = HasRightTrimMarker(input_.substr(pos_));
    // The space and minus are dropped before the delimiter is emitted, so its text is just "}}".
    if (trim) {
      Skip(2);
      Ignore();
    }
    Skip(kRightDelim.size());
    Emit(ItemType::kRightDelim);
    if (trim) {
      Skip(LeftTrimLength(input_.substr(pos_)));
      Ignore();
    }
    return State::kText;
  }

  State LexInsideAction() {
    auto [delim, trim] = AtRightDelim();
    (void)trim;
    // Tested before any character is read, since a lone '}' would otherwise become a kChar item.
    // Within open parentheses the delimiter is an error.
    if (delim) {
      if (paren_depth_ == 0) return LexRightDelim();
      return Error("unclosed left paren");
    }
    int r = Next();
    if (r == kEof) return Error("unclosed action");
    if (IsSpace(r)) {
      Backup();
      return LexSpace();
    }
    switch (r) {
      case '=': Emit(ItemType::kAssign); return State::kInside;
      case ':':
        if (Next() != '=') return Error("expected :=");
        Emit(ItemType::kDeclare);
        return State::kInside;
      case '|': Emit(ItemType::kPipe); return State::kInside;
      case '"': return LexQuote();
      case '`': return LexRawQuote();
      case '$': return LexFieldOrVariable(ItemType::kVariable);
      case '\'': return LexChar();
      case '.':
        if (pos_ < input_.size()) {
          // A digit after the dot means a number, as in ".5"; anything else makes it a field or
          // the bare dot.
          char c = input_[pos_];
          if (c < '0' || c > '9') return LexFieldOrVariable(ItemType::kField);
        }
        Backup();
        return LexNumber();
      case '(':
        Emit(ItemType::kLeftParen);
        ++paren_depth_;
        return State::kInside;
      case ')':
        Emit(ItemType::kRightParen);
        --paren_depth_;
        if (paren_depth_ < 0) return Error("unexpected right paren U+0029 ')'");
        return State::kInside;
      default: break;
    }
    if (r == '+' || r == '-' || (r >= '0' && r <= '9')) {
      Backup();
      return LexNumber();
    }
    if (IsAlphaNumeric(r)) {
      Backup();
      return LexIdentifier();
    }
    // Bytes from 0x80 up were taken as identifiers above, so what falls through to the error is
    // control characters.
    if (r < 0x80 && r >= 0x20 && r != 0x7f) {
      Emit(ItemType::kChar);
      return State::kInside;
    }
    return Error("unrecognized character in action: " + DescribeRune(DecodeRuneAt(input_, pos_ - width_)));
  }

  State LexSpace() {
    int spaces = 0;
    while (IsSpace(Peek())) {
      Next();
      ++spaces;
    }
    // At least one space has been read, so pos_ - 1 is the last of them. The check sees whether
    // that space belongs to a trim marker.
    std::string_view before = input_.substr(pos_ - 1);
    if (HasRightTrimMarker(before) && before.substr(2).starts_with(kRightDelim)) {
      // The last Peek saw '-', so width_ is 1 and this gives back one space. After a longer run
      // the other spaces form the item, and LexInsideAction then finds the marker whole.
      Backup();
      if (spaces == 1) return LexRightDelim();
    }
    Emit(ItemType::kSpace);
    return State::kInside;
  }

  State LexIdentifier() {
    int r;
    while (IsAlphaNumeric(r = Next())) {
    }
    Backup();
    // Next reads the offending character again so that BadCharacter can locate it.
    if (!AtTerminator()) return Error(BadCharacter(Next()));
    std::string_view word = input_.substr(start_, pos_ - start_);
    ItemType keyword = Keyword(word);
    if (keyword != ItemType::kKeyword) {
      Emit(keyword);
    } else if (word == "true" || word == "false") {
      Emit(ItemType::kBool);
    } else {
      Emit(ItemType::kIdentifier);
    }
    return State::kInside;
  }

  // Called with the '$' or '.' already read. A dot also ends a name, so ".X.Y" becomes two field
  // items, ".X" and ".Y".
  State LexFieldOrVariable(ItemType type) {
    if (AtTerminator()) {
      Emit(type == ItemType::kVariable ? ItemType::kVariable : ItemType::kDot);
      return State::kInside;
    }
    int r;
    while (IsAlphaNumeric(r = Next())) {
    }
    Backup();
    if (!AtTerminator()) return Error(BadCharacter(Next()));
    Emit(type);
    return State::kInside;
  }

  State LexChar() {
    // Only looks for the closing quote; how many characters lie between is not checked here.
    for (;;) {
      int r = Next();
      if (r == '\\') {
        int e = Next();
        // The character after a backslash is skipped unseen, so \' does not end the constant.
        if (e != kEof && e != '\n') continue;
        return Error("unterminated character constant");
      }
      if (r == kEof || r == '\n') return Error("unterminated character constant");
      if (r == '\'') break;
    }
    Emit(ItemType::kCharConstant);
    return State::kInside;
  }

  bool ScanNumber() {
    Accept("+-");
    std::string_view digits = "0123456789_";
    if (Accept("0")) {
      if (Accept("xX")) {
        digits = "0123456789abcdefABCDEF_";
      } else if (Accept("oO")) {
        digits = "01234567_";
      } else if (Accept("bB")) {
        digits = "01_";
      }
    }
    AcceptRun(digits);
    if (Accept(".")) AcceptRun(digits);
    // The set's length tells the base: 11 characters is decimal, 23 is hexadecimal. Decimal
    // exponents use e, hexadecimal ones p because e is a digit there: "1e5", "0x1p-2".
    if (digits.size() == 11 && Accept("eE")) {
      Accept("+-");
      AcceptRun("0123456789_");
    }
    if (digits.size() == 23 && Accept("pP")) {
      Accept("+-");
      AcceptRun("0123456789_");
    }
    Accept("i");
    if (IsAlphaNumeric(Peek())) {
      // Takes in the offending character so that the message shows it: "3k" is reported whole.
      Next();
      return false;
    }
    return true;
  }

  State LexNumber() {
    if (!ScanNumber()) return Error("bad number syntax: " + GoQuote(input_.substr(start_, pos_ - start_)));
    int sign = Peek();
    // A sign straight after a number can only begin the imaginary part: "1+2i" is one kComplex
    // item, while "1+2" is an error because it does not end in 'i'.
    if (sign == '+' || sign == '-') {
      if (!ScanNumber() || input_[pos_ - 1] != 'i') {
        return Error("bad number syntax: " + GoQuote(input_.substr(start_, pos_ - start_)));
      }
      Emit(ItemType::kComplex);
    } else {
      Emit(ItemType::kNumber);
    }
    return State::kInside;
  }

  State LexQuote() {
    for (;;) {
      int r = Next();
      if (r == '\\') {
        int e = Next();
        if (e != kEof && e != '\n') continue;
        return Error("unterminated quoted string");
      }
      if (r == kEof || r == '\n') return Error("unterminated quoted string");
      if (r == '"') break;
    }
    Emit(ItemType::kString);
    return State::kInside;
  }

  // Backslashes mean nothing here and newlines are allowed; only a backquote ends the string.
  State LexRawQuote() {
    for (;;) {
      int r = Next();
      if (r == kEof) return Error("unterminated raw quoted string");
      if (r == '`') break;
    }
    Emit(ItemType::kRawString);
    return State::kInside;
  }

  std::string_view input_;
  size_t start_ = 0;
  size_t pos_ = 0;
  size_t width_ = 0;
  int line_ = 1;
  int start_line_ = 1;
  int paren_depth_ = 0;
  std::vector<Item> items_;
};

}  // namespace

std::string DescribeItem(const Item& item) {
  switch (item.type) {
    case ItemType::kEOF: return "EOF";
    case ItemType::kError: return item.message;
    default: break;
  }
  // Depends on the order of ItemType: types placed after kKeyword are shown in angle brackets,
  // like <if>.
  if (item.type > ItemType::kKeyword) return "<" + std::string(item.text) + ">";
  // Counts characters, not bytes, so the cut never splits a UTF-8 sequence. Exactly ten characters
  // are still shown in full; the dots go outside the quotes.
  if (CountRunes(item.text) > 10) return GoQuote(TruncateRunes(item.text, 10)) + "...";
  return GoQuote(item.text);
}

std::vector<Item> Lex(std::string_view input) {
  return Lexer(input).Run();
}

}  // namespace text_template

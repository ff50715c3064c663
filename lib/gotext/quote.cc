/*
 * Turns texts and runes into quoted literals with escapes and reads such literals back.
 * AppendQuoted walks a text rune by rune and, like AppendQuotedRune, leaves the choice of each
 * rune's form to AppendEscapedRune. In the other direction Unquote strips the quotes and calls
 * UnquoteChar until the body is used up; the multibyte flag it gets back decides between one raw
 * byte and UTF-8. No state is kept between calls.
 */
#include "gotext/quote.h"

#include "gotext/unicode.h"

namespace gotext {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes from the highest nibble down, padded with zeros to `digits`: 0xE9 with 4 digits takes
// shifts 12, 8, 4 and 0 and gives 00e9.
void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The active quote and the backslash are printable themselves, so they must be tested before the
// printable branch would copy them bare. The other kind of quote stays unescaped.
void AppendEscapedRune(std::string& out, Rune r, char quote, bool ascii_only) {
  if (r == quote || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (ascii_only ? (r < 0x80 && IsPrint(r)) : IsPrint(r)) {
    AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  // ASCII control characters without a named escape land here, so 0x01 gives \x01. A negative rune
  // is kept out and becomes U+FFFD below.
  if (r >= 0 && (r < ' ' || r == 0x7F)) {
    AppendHex(out, "\\x", static_cast<uint32_t>(r), 2);
    return;
  }
  if (!IsValidRune(r)) r = kRuneError;
  if (r < 0x10000) {
    AppendHex(out, "\\u", static_cast<uint32_t>(r), 4);
  } else {
    AppendHex(out, "\\U", static_cast<uint32_t>(r), 8);
  }
}

bool Unhex(char c, Rune& v) {
  if (c >= '0' && c <= '9') {
    v = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    v = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    v = c - 'A' + 10;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text, bool ascii_only) {
  out += '"';
  while (!text.empty()) {
    // Printable ASCII other than the quote and the backslash stands for
    // itself: copy such a run at once.
    size_t plain = 0;
    while (plain < text.size() && text[plain] >= ' ' && text[plain] <= '~' && text[plain] != '"' &&
           text[plain] != '\\')
      ++plain;
    out.append(text.data(), plain);
    text.remove_prefix(plain);
    if (text.empty()) break;
    const auto c = static_cast<unsigned char>(text.front());
    const DecodedRune d = c < 0x80 ? DecodedRune{c, 1} : DecodeRune(text);
    // A byte that is not UTF-8 is written by its own value, so it survives unquoting. An encoded
    // U+FFFD is three bytes long and goes on as a rune.
    if (d.invalid()) {
      AppendHex(out, "\\x", c, 2);
    } else {
      AppendEscapedRune(out, d.rune, '"', ascii_only);
    }
    text.remove_prefix(d.size);
  }
  out += '"';
}

std::string Quote(std::string_view text, bool ascii_only) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuoted(out, text, ascii_only);
  return out;
}

void AppendQuotedRune(std::string& out, Rune rune, bool ascii_only) {
  if (!IsValidRune(rune)) rune = kRuneError;
  out += '\'';
  AppendEscapedRune(out, rune, '\'', ascii_only);
  out += '\'';
}

bool CanBackquote(std::string_view text) {
  while (!text.empty()) {
    const DecodedRune d = DecodeRune(text);
    text.remove_prefix(d.size);
    if (d.size > 1) {
      if (d.rune == 0xFEFF) return false;
      continue;
    }
    if (d.invalid()) return false;
    if ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F) return false;
  }
  return true;
}

bool UnquoteChar(std::string_view s, char quote, Rune& value, bool& multibyte, std::string_view& rest) {
  multibyte = false;
  if (s.empty()) return false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote) && (quote == '\'' || quote == '"')) return false;
  if (c >= 0x80) {
    const DecodedRune d = DecodeRune(s);
    value = d.rune;
    multibyte = true;
    rest = s.substr(d.size);
    return true;
  }
  if (c != '\\') {
    value = c;
    rest = s.substr(1);
    return true;
  }
  if (s.size() <= 1) return false;
  char e = s[1];
  s.remove_prefix(2);
  switch (e) {
    case 'a': value = '\a'; break;
    case 'b': value = '\b'; break;
    case 'f': value = '\f'; break;
    case 'n': value = '\n'; break;
    case 'r': value = '\r'; break;
    case 't': value = '\t'; break;
    case 'v': value = '\v'; break;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return false;
      Rune v = 0;
      for (size_t j = 0; j < n; ++j) {
        Rune x;
        if (!Unhex(s[j], x)) return false;
        v = (v << 4) | x;
      }
      s.remove_prefix(n);
      if (e != 'x') {
        // Refuses surrogates and values above U+10FFFF. Eight digits can also set the sign bit;
        // the negative value is refused here too.
        if (!IsValidRune(v)) return false;
        multibyte = true;
      }
      value = v;
      break;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7': {
      // Three octal digits form one byte: \101 is 64 + 0 + 1 = 65, an A, while \400 gives 256 and
      // is refused.
      Rune v = e - '0';
      if (s.size() < 2) return false;
      for (size_t j = 0; j < 2; ++j) {
        Rune x = s[j] - '0';
        if (x < 0 || x > 7) return false;
        v = (v << 3) | x;
      }
      s.remove_prefix(2);
      if (v > 255) return false;
      value = v;
      break;
    }
    case '\\': value = '\\'; break;
    case '\'':
    case '"':
      if (e != quote) return false;
      value = static_cast<unsigned char>(e);
      break;
    default: return false;
  }
  rest = s;
  return true;
}

// `out` is cleared before `in` is read, so `in` must not be a view of `out`. After a failure `out`
// may hold the part already decoded.
bool Unquote(std::string_view in, std::string& out) {
  out.clear();
  if (in.size() < 2) return false;
  char quote = in[0];
  if (quote != in.back()) return false;
  in = in.substr(1, in.size() - 2);
  if (quote == '`') {
    if (in.find('`') != std::string_view::npos) return false;
    for (char c : in)
      if (c != '\r') out += c;
    return true;
  }
  if (quote != '"' && quote != '\'') return false;
  if (in.find('\n') != std::string_view::npos) return false;
  // A double-quoted body with neither backslash nor inner quote is its own result if it is valid
  // UTF-8. Invalid bytes have to take the loop, which turns each into U+FFFD.
  if (in.find('\\') == std::string_view::npos && in.find(quote) == std::string_view::npos) {
    if (quote == '"' && IsValidUtf8(in)) {
      out.assign(in);
      return true;
    }
  }
  while (!in.empty()) {
    Rune r;
    bool multibyte;
    std::string_view rest;
    if (!UnquoteChar(in, quote, r, multibyte, rest)) return false;
    in = rest;
    if (r < 0x80 || !multibyte) {
      out += static_cast<char>(r);
    } else {
      AppendRune(out, r);
    }
    // Stops after one character; whatever is left in `in` then makes the result false, as for
    // 'ab'.
    if (quote == '\'') break;
  }
  return quote != '\'' || in.empty();
}

}  // namespace gotext

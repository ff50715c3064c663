/*
 * Decodes and encodes UTF-8 and converts between raw text and Go string or character literals.
 * DecodeRuneAt is the base: counting, truncating, validating, quoting and the backquote test step
 * through a string by the size it returns, which is at least 1 before the end, so their loops
 * finish. Malformed input shows as kRuneError with size 1, whereas a U+FFFD really present in the
 * text has size 3; callers test both fields to tell them apart. Quoting goes through
 * AppendEscapedRune, unquoting through GoUnquoteChar, one character at a time. Nothing is kept
 * between calls.
 */
#include "go_quote.h"

namespace text_template {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool Unhex(char c, int32_t& v) {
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

// The gap from 0xD800 to 0xDFFF is the UTF-16 surrogates, which UTF-8 may not encode. Negative
// values fail both ranges.
bool ValidRune(int32_t r) {
  return (r >= 0 && r < 0xD800) || (r > 0xDFFF && r <= 0x10FFFF);
}

void AppendEscapedRune(std::string& out, int32_t r, char quote, bool ascii_only) {
  if (r == quote || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
    return;
  }
  if (ascii_only ? (r < 0x80 && IsPrintRune(r)) : IsPrintRune(r)) {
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
  if (r < ' ' || r == 0x7f) {
    out += "\\x";
    out += kHex[(r >> 4) & 0xF];
    out += kHex[r & 0xF];
  } else {
    if (!ValidRune(r)) r = kRuneError;
    int digits = r < 0x10000 ? 4 : 8;
    out += r < 0x10000 ? "\\u" : "\\U";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(r >> shift) & 0xF];
  }
}

}  // namespace

DecodedRune DecodeRuneAt(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (pos >= s.size()) return {kRuneError, 0};
  unsigned char c = byte(pos);
  if (c < 0x80) return {c, 1};
  size_t need;
  int32_t r;
  int32_t min;
  // Bytes 0x80 to 0xBF are stray continuations, 0xC0 and 0xC1 could only start overlong forms, and
  // leads above 0xF4 would pass 0x10FFFF; all of them fall to the error branch.
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, r = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, r = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, r = c & 0x07, min = 0x10000;
  } else {
    return {kRuneError, 1};
  }
  // need counts continuation bytes, so the last one sits at pos + need. A cut-off sequence is
  // refused here before anything past the view is read.
  if (pos + need >= s.size()) return {kRuneError, 1};
  for (size_t i = 1; i <= need; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return {kRuneError, 1};
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    r = (r << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800) and surrogates (ED A0 80 gives 0xD800).
  if (r < min || !ValidRune(r)) return {kRuneError, 1};
  return {r, need + 1};
}

void AppendRune(std::string& out, int32_t r) {
  if (!ValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

size_t CountRunes(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += DecodeRuneAt(s, i).size) ++n;
  return n;
}

std::string_view TruncateRunes(std::string_view s, size_t runes) {
  size_t i = 0;
  for (size_t n = 0; n < runes && i < s.size(); ++n) i += DecodeRuneAt(s, i).size;
  return s.substr(0, i);
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRuneAt(s, i);
    if (d.rune == kRuneError && d.size == 1) return false;
    i += d.size;
  }
  return true;
}

// Works from a short list of excluded ranges, not full Unicode tables, so an unassigned code point
// outside them counts as printable.
bool IsPrintRune(int32_t r) {
  if (r < 0x20 || (r >= 0x7F && r < 0xA1) || r == 0xAD) return false;
  if (!ValidRune(r)) return false;
  if ((r >= 0x200B && r <= 0x200F) || (r >= 0x2028 && r <= 0x202E) || (r >= 0x2060 && r <= 0x206F))
    return false;
  // The mask test catches the last two code points of every plane, such as 0x1FFFE and 0x1FFFF.
  if (r == 0xFEFF || (r >= 0xE000 && r <= 0xF8FF) || (r & 0xFFFE) == 0xFFFE || r >= 0xF0000) return false;
  if (r == 0x1680 || (r >= 0x2000 && r <= 0x200A) || r == 0x205F || r == 0x3000 ||
      (r >= 0xFFF9 && r <= 0xFFFB))
    return false;
  return true;
}

void AppendGoQuote(std::string& out, std::string_view s, bool ascii_only) {
  out += '"';
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRuneAt(s, i);
    // A malformed byte is written as its own \x escape, so GoUnquote can restore exactly that
    // byte.
    if (d.rune == kRuneError && d.size == 1) {
      out += "\\x";
      out += kHex[(static_cast<unsigned char>(s[i]) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(s[i]) & 0xF];
    } else {
      AppendEscapedRune(out, d.rune, '"', ascii_only);
    }
    i += d.size;
  }
  out += '"';
}

std::string GoQuote(std::string_view s, bool ascii_only) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendGoQuote(out, s, ascii_only);
  return out;
}

std::string GoQuoteRune(int32_t rune, bool ascii_only) {
  // Must come first: AppendEscapedRune would take a negative value for a control character and
  // write \x with its low bits.
  if (!ValidRune(rune)) rune = kRuneError;
  std::string out = "'";
  AppendEscapedRune(out, rune, '\'', ascii_only);
  out += '\'';
  return out;
}

bool CanBackquote(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    DecodedRune d = DecodeRuneAt(s, i);
    if (d.rune == kRuneError && d.size == 1) return false;
    // A raw literal has no escapes, and GoUnquote drops carriage returns from it, so control
    // characters other than tab cannot be carried.
    if (d.size == 1 && ((d.rune < ' ' && d.rune != '\t') || d.rune == '`' || d.rune == 0x7F)) return false;
    if (d.rune == 0xFEFF) return false;
    i += d.size;
  }
  return true;
}

std::string DescribeRune(DecodedRune d) {
  std::string out = "U+";
  char buf[16];
  // At least four digits, more only when needed: U+0029, U+1F600, U+10FFFF.
  int digits = d.rune > 0xFFFF ? (d.rune > 0xFFFFF ? 6 : 5) : 4;
  for (int i = digits - 1; i >= 0; --i) buf[digits - 1 - i] = "0123456789ABCDEF"[(d.rune >> (i * 4)) & 0xF];
  out.append(buf, digits);
  if (IsPrintRune(d.rune)) {
    out += " '";
    AppendRune(out, d.rune);
    out += '\'';
  }
  return out;
}

// On failure value and rest keep what they held. multibyte tells the caller whether value is a
// character to encode as UTF-8 or a single byte to append as it is.
bool GoUnquoteChar(std::string_view s, char quote, int32_t& value, bool& multibyte, std::string_view& rest) {
  multibyte = false;
  if (s.empty()) return false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote) && (quote == '\'' || quote == '"')) return false;
  if (c >= 0x80) {
    DecodedRune d = DecodeRuneAt(s, 0);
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
      int32_t v = 0;
      for (size_t j = 0; j < n; ++j) {
        int32_t x;
        if (!Unhex(s[j], x)) return false;
        // Eight digits can reach the sign bit: \UFFFFFFFF gives -1, which ValidRune then refuses.
        v = (v << 4) | x;
      }
      s.remove_prefix(n);
      if (e != 'x') {
        if (!ValidRune(v)) return false;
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
      int32_t v = e - '0';
      if (s.size() < 2) return false;
      for (size_t j = 0; j < 2; ++j) {
        int32_t x = s[j] - '0';
        if (x < 0 || x > 7) return false;
        v = (v << 3) | x;
      }
      s.remove_prefix(2);
      // Three octal digits can exceed a byte: \377 is 255 and passes, \400 is 256 and fails.
      if (v > 255) return false;
      value = v;
      break;
    }
    case '\\': value = '\\'; break;
    case '\'':
    case '"':
      if (e != quote) return false;
      value = e;
      break;
    default: return false;
  }
  rest = s;
  return true;
}

// out is cleared first and may hold a partial result when false is returned.
bool GoUnquote(std::string_view in, std::string& out) {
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
  // With no escapes and valid UTF-8 the body is copied whole. Character literals skip this path
  // because the loop below enforces their length.
  if (in.find('\\') == std::string_view::npos && in.find(quote) == std::string_view::npos) {
    if (quote == '"' && IsValidUtf8(in)) {
      out.assign(in);
      return true;
    }
  }
  while (!in.empty()) {
    int32_t r;
    bool multibyte;
    std::string_view rest;
    if (!GoUnquoteChar(in, quote, r, multibyte, rest)) return false;
    in = rest;
    if (r < 0x80 || !multibyte) {
      out += static_cast<char>(r);
    } else {
      AppendRune(out, r);
    }
    // A character literal ends after one character; anything left over, as in 'ab', makes the
    // result false.
    if (quote == '\'') break;
  }
  return quote != '\'' || in.empty();
}

}  // namespace text_template

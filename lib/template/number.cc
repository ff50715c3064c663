/*
 * Reads number constants into the numeric views of a NumberNode and formats doubles the way Go's
 * strconv does. ParseNumberNode takes characters, complex numbers and plain numbers on separate
 * paths and sets a flag for each type that can hold the value exactly enough to be used as such.
 * FormatFloat strips the sign, gets decimal digits from std::to_chars through SignificantDigits
 * and lays them out with FormatE or FormatFShortest; hexadecimal and binary forms are built from
 * the mantissa bits instead.
 */
#include "number.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "go_quote.h"
#include "gotext/parse_number.h"

namespace text_template {
namespace {

// Sets the ASCII case bit, which is meaningful for letters only: 'E' and 'e' both give 'e'.
char Lower(char c) {
  return static_cast<char>(c | 0x20);
}

// Base 0 lets the prefix of the text choose the base, as in strconv, so 0x1F reads as 31.
bool ParseUint(std::string_view s, uint64_t& out) {
  const gotext::Parsed<uint64_t> parsed = gotext::ParseUint(s, 0, 64);
  out = parsed.value;
  return parsed.ok();
}

bool ParseInt(std::string_view s, int64_t& out) {
  const gotext::Parsed<int64_t> parsed = gotext::ParseInt(s, 0, 64);
  out = parsed.value;
  return parsed.ok();
}

// False on a syntax error or overflow.
bool ParseFloat(std::string_view s, double& out) {
  const gotext::Parsed<double> parsed = gotext::ParseFloat(s, 64);
  out = parsed.value;
  return parsed.ok();
}

// A complex constant with no imaginary part can stand in for a real one, so 3+0i also becomes
// float 3, int 3 and uint 3. Casting to the integer type and back finds out whether the value is
// whole: 2.5 comes back as 2 and stays a float only.
void SimplifyComplex(NumberNode& n) {
  n.is_float = n.imag == 0;
  if (n.is_float) {
    n.float64 = n.real;
    n.is_int =
        std::fabs(n.float64) < 9.3e18 && static_cast<double>(static_cast<int64_t>(n.float64)) == n.float64;
    if (n.is_int) n.int64 = static_cast<int64_t>(n.float64);
    n.is_uint = n.float64 >= 0 && n.float64 < 1.8e19 &&
                static_cast<double>(static_cast<uint64_t>(n.float64)) == n.float64;
    if (n.is_uint) n.uint64 = static_cast<uint64_t>(n.float64);
  }
}

}  // namespace

std::string ParseNumberNode(NumberNode& n, bool is_char, bool is_complex) {
  const std::string& text = n.text;
  if (is_char) {
    int32_t rune;
    bool multibyte;
    std::string_view rest;
    // text[0] is the quote character, and after one character is decoded only the closing quote
    // may remain; 'ab' leaves b' and is refused.
    if (!GoUnquoteChar(std::string_view(text).substr(1), text[0], rune, multibyte, rest))
      return "invalid syntax";
    if (rest != "'") return "malformed character constant: " + text;
    n.int64 = rune;
    n.is_int = true;
    n.uint64 = static_cast<uint64_t>(rune);
    n.is_uint = true;
    n.float64 = rune;
    n.is_float = true;
    return "";
  }
  if (is_complex) {
    // "re+imi": split at the sign that starts the imaginary part.
    size_t split = std::string::npos;
    // Scanning from the end finds the sign of the imaginary part first, and a sign after e or p
    // belongs to an exponent. In 1e+2-3e-4i the minus before 4 is passed over and the split falls
    // before 3, giving 1e+2 and -3e-4. Stopping above index 0 leaves out a leading sign of the
    // real part.
    for (size_t i = text.size() - 1; i > 0; --i) {
      if ((text[i] == '+' || text[i] == '-') && Lower(text[i - 1]) != 'e' && Lower(text[i - 1]) != 'p') {
        split = i;
        break;
      }
    }
    double re, im;
    if (split == std::string::npos || !ParseFloat(std::string_view(text).substr(0, split), re) ||
        !ParseFloat(std::string_view(text).substr(split, text.size() - split - 1), im)) {
      return "expected integer";
    }
    n.is_complex = true;
    n.real = re;
    n.imag = im;
    SimplifyComplex(n);
    return "";
  }
  // A lone imaginary constant such as 2i; 0i ends up as a real zero through SimplifyComplex.
  if (!text.empty() && text.back() == 'i') {
    double f;
    if (ParseFloat(std::string_view(text).substr(0, text.size() - 1), f)) {
      n.is_complex = true;
      n.real = 0;
      n.imag = f;
      SimplifyComplex(n);
      return "";
    }
  }
  uint64_t u = 0;
  if (ParseUint(text, u)) {
    n.is_uint = true;
    n.uint64 = u;
  }
  int64_t i;
  if (ParseInt(text, i)) {
    n.is_int = true;
    n.int64 = i;
    // Zero counts as unsigned even when it is written with a sign, as in -0.
    if (i == 0) {
      n.is_uint = true;
      n.uint64 = u;
    }
  }
  if (n.is_int) {
    n.is_float = true;
    n.float64 = static_cast<double>(n.int64);
  } else if (n.is_uint) {
    n.is_float = true;
    n.float64 = static_cast<double>(n.uint64);
  } else {
    double f;
    if (ParseFloat(text, f)) {
      // Text that fits neither integer type but reads as a float, and has no point or exponent, is
      // an integer that is too large: 18446744073709551616 is reported here instead of being
      // rounded.
      if (text.find_first_of(".eEpP") == std::string::npos) return "integer overflow: " + GoQuote(text);
      n.is_float = true;
      n.float64 = f;
      // A whole value written as a float also serves as an integer, so 1e3 sets int64 and uint64
      // to 1000, while -1e3 sets int64 only.
      if (std::fabs(f) < 9.3e18 && static_cast<double>(static_cast<int64_t>(f)) == f) {
        n.is_int = true;
        n.int64 = static_cast<int64_t>(f);
      }
      if (f >= 0 && f < 1.8e19 && static_cast<double>(static_cast<uint64_t>(f)) == f) {
        n.is_uint = true;
        n.uint64 = static_cast<uint64_t>(f);
      }
    }
  }
  if (!n.is_int && !n.is_uint && !n.is_float) return "illegal number syntax: " + GoQuote(text);
  return "";
}

namespace {

// Decimal digits and exponent of f: f = 0.d1d2d3... * 10^point.
struct Digits {
  std::string d;
  int point = 0;
};

// Shortest digits (prec < 0) or `prec` significant digits.
Digits SignificantDigits(double f, int prec) {
  // Precision can be as large as printf allows (a million digits).
  std::string buffer(static_cast<size_t>(prec < 0 ? 0 : prec) + 64, '\0');
  char* buf = buffer.data();
  char* end = buf + buffer.size();
  // to_chars counts digits after the point, one fewer than the significant digits asked for.
  std::to_chars_result r =
      prec < 0 ? std::to_chars(buf, end, f, std::chars_format::scientific)
               : std::to_chars(buf, end, f, std::chars_format::scientific, prec > 0 ? prec - 1 : 0);
  std::string_view s(buf, r.ptr - buf);
  size_t e = s.find('e');
  Digits out;
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') out.d += c;
  int exp = 0;
  // from_chars does not accept a leading plus, so it is stepped over; a minus is kept.
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  // Scientific form has one digit before the point and Digits has none, hence the extra one:
  // 1234.5 is 1.2345e+03, which gives d = 12345 and point = 4.
  out.point = exp + 1;
  if (f == 0) out.point = 0 + 1;
  return out;
}

// Places the point after the first digit and writes at least two exponent digits: d = 15 with
// point = 4 gives 1.5e+03. Unless shortest is set, exactly prec decimals are written, with zeros
// where the digits run out.
std::string FormatE(const Digits& dg, int prec, char e, bool shortest) {
  std::string out;
  out += dg.d.empty() ? '0' : dg.d[0];
  size_t frac = shortest ? (dg.d.size() > 1 ? dg.d.size() - 1 : 0) : static_cast<size_t>(prec);
  if (frac > 0) {
    out += '.';
    for (size_t i = 1; i <= frac; ++i) out += i < dg.d.size() ? dg.d[i] : '0';
  }
  int exp = dg.d.empty() || dg.d == "0" ? 0 : dg.point - 1;
  out += e;
  out += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) out += '0';
  out += std::to_string(exp);
  return out;
}

std::string FormatFShortest(const Digits& dg) {
  std::string out;
  // With point <= 0 there are no integer digits, and the negative indexes below become leading
  // zeros: d = 123 with point = -2 gives 0.00123.
  if (dg.point <= 0) {
    out = "0";
  } else {
    for (int i = 0; i < dg.point; ++i) out += i < static_cast<int>(dg.d.size()) ? dg.d[i] : '0';
  }
  if (static_cast<int>(dg.d.size()) > dg.point) {
    out += '.';
    for (int i = dg.point; i < static_cast<int>(dg.d.size()); ++i) out += i < 0 ? '0' : dg.d[i];
  }
  return out;
}

// strconv's 'x' format: 0x1.8p+00, the mantissa normalised to one leading
// digit 1 and cut to `prec` hexadecimal digits (shortest when prec < 0).
std::string FormatHex(double a, int prec, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  uint64_t mant = 0;
  int exp = 0;
  if (a != 0) {
    int e;
    double m = std::frexp(a, &e);
    mant = static_cast<uint64_t>(std::ldexp(m, 53));  // 53 bits, top bit set
    exp = e - 1;
  }
  // mant holds 1 + 52 fraction bits; shift to 1 + 60 bits = 15 nibbles.
  mant <<= 8;
  if (prec >= 0 && prec < 15) {
    // Drops the nibbles beyond prec and rounds to nearest, ties to even. For 1.96875 (0x1.F8) at
    // prec 1 the rest is exactly half and 0x1F is odd, so it goes up to 0x20.
    int shift = 60 - prec * 4;
    uint64_t extra = mant & ((uint64_t{1} << shift) - 1);
    mant >>= shift;
    uint64_t half = uint64_t{1} << (shift - 1);
    if (extra > half || (extra == half && (mant & 1) == 1)) ++mant;
    mant <<= shift;
    // Rounding carried past the leading digit, so the mantissa is halved and the exponent raised:
    // the 0x20 above prints as 0x1.0p+01.
    if (mant >> 61) {
      mant >>= 1;
      ++exp;
    }
  }
  std::string out = "0";
  out += upper ? 'X' : 'x';
  out += a == 0 ? '0' : '1';
  uint64_t frac = mant & ((uint64_t{1} << 60) - 1);
  std::string fd;
  for (int shift = 56; shift >= 0; shift -= 4) fd += digits[(frac >> shift) & 0xF];
  if (prec < 0) {
    while (!fd.empty() && fd.back() == '0') fd.pop_back();
  } else {
    fd.resize(static_cast<size_t>(prec), '0');
  }
  if (!fd.empty()) out += "." + fd;
  out += upper ? 'P' : 'p';
  out += exp < 0 ? '-' : '+';
  int ae = exp < 0 ? -exp : exp;
  if (ae < 10) out += '0';
  out += std::to_string(ae);
  return out;
}

}  // namespace

std::string FormatFloat(double f, char fmt, int prec) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "+Inf" : "-Inf";
  // Taken from the sign bit, not a comparison, so negative zero prints as -0.
  std::string sign = std::signbit(f) ? "-" : "";
  double a = std::fabs(f);
  bool shortest = prec < 0;
  switch (fmt) {
    case 'e':
    case 'E': {
      // prec counts decimals here, and the digit before the point comes on top.
      Digits dg = SignificantDigits(a, shortest ? -1 : prec + 1);
      if (a == 0) dg.d = "0";
      return sign + FormatE(dg, prec, fmt, shortest);
    }
    case 'f': {
      if (shortest) {
        Digits dg = SignificantDigits(a, -1);
        if (a == 0) return sign + "0";
        return sign + FormatFShortest(dg);
      }
      // The largest finite double has 309 integer digits, so 400 spare characters hold them and
      // the point besides prec decimals.
      std::string buffer(static_cast<size_t>(prec) + 400, '\0');
      auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), a, std::chars_format::fixed, prec);
      buffer.resize(static_cast<size_t>(r.ptr - buffer.data()));
      return sign + buffer;
    }
    case 'g':
    case 'G': {
      char e = fmt == 'g' ? 'e' : 'E';
      int eprec = prec;
      if (eprec == 0) eprec = 1;
      Digits dg = SignificantDigits(a, shortest ? -1 : eprec);
      if (a == 0) {
        dg.d = "0";
        dg.point = 1;
      }
      if (!shortest) {
        // %g drops trailing zeros.
        while (dg.d.size() > 1 && dg.d.back() == '0') dg.d.pop_back();
      }
      // Exponent form is chosen below 1e-4 or once the exponent reaches the limit, which is 6 for
      // shortest output: 123456 stays as it is and 1234567 becomes 1.234567e+06.
      int exp = dg.point - 1;
      int nd = static_cast<int>(dg.d.size());
      int limit = eprec;
      if (limit > nd && nd >= dg.point) limit = nd;
      if (shortest) limit = 6;
      if (exp < -4 || exp >= limit) {
        return sign + FormatE(dg, static_cast<int>(dg.d.size()) - 1, e, false);
      }
      return sign + FormatFShortest(dg);
    }
    case 'x':
    case 'X': return sign + FormatHex(a, prec, fmt == 'X');
    case 'b': {
      if (a == 0) return sign + "0p-1074";
      int e;
      double m = std::frexp(a, &e);
      uint64_t mant = static_cast<uint64_t>(std::ldexp(m, 53));
      e -= 53;
      // Subnormals have fewer mantissa bits, so the scaled value is shifted back to the fixed
      // exponent -1074; the smallest double prints as 1p-1074.
      if (e < -1074) {
        mant >>= (-1074 - e);
        e = -1074;
      }
      return sign + std::to_string(mant) + "p" + (e >= 0 ? "+" : "") + std::to_string(e);
    }
    default: return "%" + std::string(1, fmt);
  }
}

}  // namespace text_template

/*
 * Renders argument values as text in the style of Go's fmt and appends the result to a string the
 * caller owns. The Sprint and Sprintln forms hand each argument straight to a Printer with the
 * verb 'v', while the Sprintf form lets a Formatter walk the format, fill in the Printer's flags
 * for one verb and then pass it the next argument. Formatter and Printer write to the same output
 * string, so literal text, values and error notes land in format order. Mistakes in a format do
 * not stop the work: they appear in the output as notes starting with "%!".
 */
#include "format.h"

#include <cstdint>
#include <cstdio>

#include "go_quote.h"
#include "number.h"
#include "value_ops.h"

namespace text_template {
namespace {

// Index 16 holds the letter of the hex prefix, so choosing a table sets the case of both the
// digits and the "0x" or "0X" in front of them.
constexpr std::string_view kLowerDigits = "0123456789abcdefx";
constexpr std::string_view kUpperDigits = "0123456789ABCDEFX";

// State for one verb. wid and prec count only when their _present flag is set, because zero is a
// legal value for both. plus_v and sharp_v stand for %+v and %#v; PrintNextArg moves plus and
// sharp into them, so numbers inside a record printed with %+v do not gain a sign of their own.
struct Flags {
  bool plus = false, minus = false, sharp = false, space = false, zero = false;
  bool plus_v = false, sharp_v = false;
  bool wid_present = false, prec_present = false;
  int wid = 0, prec = 0;
};

// Looks at the kind alone. An absent optional of some other kind is not caught here; it goes on to
// FmtPointer, which treats it as address 0.
bool IsNilArg(const Value& v) {
  return v.kind() == Kind::kInvalid || v.kind() == Kind::kNil;
}

class Printer {
 public:
  explicit Printer(std::string& out) : buf_(out) {}

  // Entry point for a whole argument. Nil, %T and %p are settled here because they do not depend
  // on the kind switch in PrintValue; the rest starts there at depth 0. A nil argument accepts
  // only 'T' and 'v', so %d gives "%!d(<nil>)".
  void PrintArg(const Value& arg, int verb) {
    if (IsNilArg(arg)) {
      if (verb == 'T' || verb == 'v') {
        PadString("<nil>");
      } else {
        BadVerb(arg, verb);
      }
      return;
    }
    if (verb == 'T') {
      FmtS(TypeString(arg));
      return;
    }
    if (verb == 'p') {
      // Only references have an address to show.
      if (!arg.is_optional() && arg.kind() != Kind::kList && arg.kind() != Kind::kMap &&
          arg.kind() != Kind::kFunc) {
        BadVerb(arg, verb);
        return;
      }
      FmtPointer(arg, verb);
      return;
    }
    PrintValue(arg, verb, 0);
  }

  // Recursive walk over a value. The verb and flags are passed on unchanged to elements, fields
  // and map keys, so a width applies to each leaf and not to the whole: %3d on a list of 1 and 2
  // gives "[  1   2]".
  void PrintValue(const Value& v, int verb, int depth) {
    if (v.is_optional()) {
      // Only an optional at the top is followed to its target and shown as '&' plus contents.
      // Deeper ones print as addresses, which also keeps a structure that refers back to itself
      // through optionals from recursing without end.
      if (depth == 0 && !v.is_absent() &&
          (v.kind() == Kind::kRecord || v.kind() == Kind::kList || v.kind() == Kind::kMap)) {
        buf_ += '&';
        PrintValue(v.Target(), verb, depth + 1);
        return;
      }
      FmtPointer(v, verb);
      return;
    }
    switch (v.kind()) {
      case Kind::kInvalid:
      case Kind::kNil:
        if (verb == 'v') {
          buf_ += "<nil>";
        } else {
          BadVerb(v, verb);
        }
        return;
      case Kind::kBool:
        if (verb == 't' || verb == 'v') {
          PadString(v.as_bool() ? "true" : "false");
        } else {
          BadVerb(v, verb);
        }
        return;
      case Kind::kInt:
      case Kind::kInt32:
      // as_int is widened to 64 unsigned bits, and the bool tells FmtIntegerBase whether to read
      // the top bit as a sign.
      case Kind::kInt64: FmtInteger(v, static_cast<uint64_t>(v.as_int()), true, verb); return;
      case Kind::kUint8: FmtInteger(v, static_cast<uint64_t>(v.as_int()), false, verb); return;
      case Kind::kFloat64: FmtFloatVerb(v, v.as_float(), verb); return;
      case Kind::kComplex128: FmtComplex(v, verb); return;
      case Kind::kString: FmtString(v, v.as_string(), verb); return;
      case Kind::kMap: {
        // %#v gives Go syntax: map[string]string{"a":"1", "b":"2"}.
        if (flags_.sharp_v) {
          buf_ += v.map_type()->TypeName();
          // A null map differs from an empty one only under %#v, which prints "(nil)" after the
          // type name. With plain %v both come out as "map[]". Lists follow the same pattern with
          // "[]".
          if (v.object() == nullptr) {
            buf_ += "(nil)";
            return;
          }
        }
        buf_ += flags_.sharp_v ? "{" : "map[";
        if (v.object() != nullptr) {
          bool first = true;
          v.map_type()->ForEachSorted(v.object(), [&](std::string_view key, const Value& elem) {
            if (!first) buf_ += flags_.sharp_v ? ", " : " ";
            first = false;
            // Keys are wrapped as string values so that they obey the verb too: %x writes them in
            // hex and %#v puts them in quotes.
            PrintValue(Value::String(key), verb, depth + 1);
            buf_ += ':';
            PrintValue(elem, verb, depth + 1);
            return true;
          });
        }
        buf_ += flags_.sharp_v ? '}' : ']';
        return;
      }
      case Kind::kRecord: {
        const RecordType* type = v.record_type();
        if (flags_.sharp_v) buf_ += type->TypeName();
        buf_ += '{';
        for (size_t i = 0; i < type->FieldCount(); ++i) {
          if (i > 0) buf_ += flags_.sharp_v ? ", " : " ";
          if (flags_.plus_v || flags_.sharp_v) {
            buf_ += type->FieldAt(i).name;
            buf_ += ':';
          }
          PrintValue(type->Get(v.object(), i), verb, depth + 1);
        }
        buf_ += '}';
        return;
      }
      case Kind::kList: {
        if (flags_.sharp_v) {
          buf_ += v.list_type()->TypeName();
          if (v.object() == nullptr) {
            buf_ += "(nil)";
            return;
          }
        }
        buf_ += flags_.sharp_v ? '{' : '[';
        if (v.object() != nullptr) {
          size_t n = v.list_type()->Size(v.object());
          for (size_t i = 0; i < n; ++i) {
            if (i > 0) buf_ += flags_.sharp_v ? ", " : " ";
            PrintValue(v.list_type()->At(v.object(), i), verb, depth + 1);
          }
        }
        buf_ += flags_.sharp_v ? '}' : ']';
        return;
      }
      case Kind::kFunc: FmtPointer(v, verb); return;
    }
  }

  // Public because Formatter writes the parsed flags straight into it. Methods that change a flag
  // for a nested call restore it afterwards, since later elements of the same argument still rely
  // on it.
  Flags flags_;

  // Writes "%!verb(type=value)". The value is printed with 'v', a verb each kind accepts, so the
  // call back into PrintArg cannot end up here again and recurse forever.
  void BadVerb(const Value& arg, int verb) {
    buf_ += "%!";
    AppendRune(buf_, verb);
    buf_ += '(';
    if (IsNilArg(arg)) {
      buf_ += "<nil>";
    } else {
      buf_ += TypeString(arg);
      buf_ += '=';
      PrintArg(arg, 'v');
    }
    buf_ += ')';
  }

  // Fills with zeros or spaces according to the zero flag, so callers that need spaces must clear
  // the flag first. The early return matters because a negative count would turn into a huge
  // size_t.
  void WritePadding(int n) {
    if (n <= 0) return;
    buf_.append(static_cast<size_t>(n), flags_.zero ? '0' : ' ');
  }
  // Width is measured in runes, not bytes, so multi-byte text still lines up. Text already wider
  // than the width is written whole; only precision shortens text.
  void Pad(std::string_view s) {
    if (!flags_.wid_present || flags_.wid == 0) {
      buf_ += s;
      return;
    }
    int width = flags_.wid - static_cast<int>(CountRunes(s));
    if (!flags_.minus) {
      WritePadding(width);
      buf_ += s;
    } else {
      buf_ += s;
      WritePadding(width);
    }
  }
  void PadString(std::string_view s) { Pad(s); }

  std::string_view Truncate(std::string_view s) {
    if (flags_.prec_present) return TruncateRunes(s, static_cast<size_t>(flags_.prec));
    return s;
  }
  // Precision cuts first and width pads what is left: %5.2s on "hello" gives three spaces and
  // "he". PadString skips the cut, so a precision never shortens "true" or "<nil>".
  void FmtS(std::string_view s) { Pad(Truncate(s)); }

  // Hex dump of the bytes, where precision limits the input bytes and not the output digits. For
  // "hi", %x gives "6869", % x gives "68 69", %#x gives "0x6869" and %# x gives "0x68 0x69", since
  // the space flag makes each byte carry its own prefix.
  void FmtSx(std::string_view s, std::string_view digits) {
    size_t length = s.size();
    if (flags_.prec_present && static_cast<size_t>(flags_.prec) < length)
      length = static_cast<size_t>(flags_.prec);
    std::string out;
    for (size_t i = 0; i < length; ++i) {
      if (flags_.space && i > 0) out += ' ';
      if (flags_.sharp && (flags_.space || i == 0)) {
        out += '0';
        out += digits[16];
      }
      unsigned char c = static_cast<unsigned char>(s[i]);
      out += digits[c >> 4];
      out += digits[c & 0xF];
    }
    Pad(out);
  }

  // The text is cut before it is quoted, so the precision counts runes of the content and the
  // closing quote is never lost. Backquotes are used only for %#q, and only when CanBackquote
  // accepts the text. Under %#v the sharp flag has already been cleared, so that form takes the
  // escaped route.
  void FmtQ(std::string_view s) {
    s = Truncate(s);
    if (flags_.sharp && CanBackquote(s)) {
      Pad("`" + std::string(s) + "`");
      return;
    }
    if (!flags_.wid_present || flags_.wid == 0) {
      AppendGoQuote(buf_, s, flags_.plus);
      return;
    }
    Pad(GoQuote(s, flags_.plus));
  }

  void FmtString(const Value& v, std::string_view s, int verb) {
    switch (verb) {
      case 'v':
        if (flags_.sharp_v) {
          FmtQ(s);
        } else {
          FmtS(s);
        }
        return;
      case 's': FmtS(s); return;
      case 'x': FmtSx(s, kLowerDigits); return;
      case 'X': FmtSx(s, kUpperDigits); return;
      case 'q': FmtQ(s); return;
      default: BadVerb(v, verb);
    }
  }

  // Builds the number backwards, lowest digit first, then prefix, then sign, and reverses it at
  // the end. That is why the prefixes are spelled "b0" and "o0" here.
  void FmtIntegerBase(uint64_t u, int base, bool is_signed, int verb, std::string_view digits) {
    bool negative = is_signed && static_cast<int64_t>(u) < 0;
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64, whose
    // positive counterpart does not fit in a signed 64-bit integer.
    if (negative) u = 0 - u;
    int prec = 0;
    if (flags_.prec_present) {
      prec = flags_.prec;
      // Precision 0 with value 0 prints no digits at all, only the width filled with spaces.
      if (prec == 0 && u == 0) {
        bool old = flags_.zero;
        flags_.zero = false;
        WritePadding(flags_.wid);
        flags_.zero = old;
        return;
      }
    } else if (flags_.zero && flags_.wid_present) {
      // Zero padding is turned into a digit count so that the zeros go between sign and digits.
      // %06d on -42 gives prec 6, less 1 for the sign, so "00042" and then "-00042". An explicit
      // precision takes the other branch, and the width is then padded with spaces.
      prec = flags_.wid;
      if (negative || flags_.plus || flags_.space) --prec;
    }
    std::string rev;
    do {
      rev += digits[u % static_cast<uint64_t>(base)];
      u /= static_cast<uint64_t>(base);
    } while (u != 0);
    while (static_cast<int>(rev.size()) < prec) rev += '0';
    if (flags_.sharp) {
      if (base == 2) {
        rev += "b0";
      } else if (base == 8) {
        // The octal prefix is a single zero, so it is left out when the digits already start with
        // one, whether from precision or because the value is 0.
        if (rev.back() != '0') rev += '0';
      } else if (base == 16) {
        rev += digits[16];
        rev += '0';
      }
    }
    if (verb == 'O') rev += "o0";
    if (negative) {
      rev += '-';
    } else if (flags_.plus) {
      rev += '+';
    } else if (flags_.space) {
      rev += ' ';
    }
    std::string s(rev.rbegin(), rev.rend());
    bool old = flags_.zero;
    // Zeros wanted by the flag are in the digits by now. Leaving it set would let Pad put more of
    // them in front of the sign or prefix.
    flags_.zero = false;
    Pad(s);
    flags_.zero = old;
  }

  void FmtInteger(const Value& v, uint64_t u, bool is_signed, int verb) {
    switch (verb) {
      case 'v':
        // Unsigned values print in hex under %#v, so a uint8 of 10 becomes 0xa. The sharp flag is
        // raised just for this call to get the prefix.
        if (flags_.sharp_v && !is_signed) {
          bool old = flags_.sharp;
          flags_.sharp = true;
          FmtIntegerBase(u, 16, false, verb, kLowerDigits);
          flags_.sharp = old;
          return;
        }
        FmtIntegerBase(u, 10, is_signed, verb, kLowerDigits);
        return;
      case 'd': FmtIntegerBase(u, 10, is_signed, verb, kLowerDigits); return;
      case 'b': FmtIntegerBase(u, 2, is_signed, verb, kLowerDigits); return;
      case 'o':
      case 'O': FmtIntegerBase(u, 8, is_signed, verb, kLowerDigits); return;
      case 'x': FmtIntegerBase(u, 16, is_signed, verb, kLowerDigits); return;
      case 'X': FmtIntegerBase(u, 16, is_signed, verb, kUpperDigits); return;
      case 'c': {
        std::string s;
        // Negative integers arrive as very large unsigned values, so this one comparison replaces
        // both them and numbers beyond the last Unicode code point with the error rune.
        AppendRune(s, u > 0x10FFFF ? kRuneError : static_cast<int32_t>(u));
        Pad(s);
        return;
      }
      case 'q': {
        int32_t r = u > 0x10FFFF ? kRuneError : static_cast<int32_t>(u);
        Pad(GoQuoteRune(r, flags_.plus));
        return;
      }
      case 'U': {
        char hex[32];
        int prec = flags_.prec_present && flags_.prec > 4 ? flags_.prec : 4;
        std::snprintf(hex, sizeof hex, "%0*llX", prec, static_cast<unsigned long long>(u));
        std::string s = std::string("U+") + hex;
        // The range test comes before the narrowing cast, so IsPrintRune sees a real code point.
        // %#U on 0x41 gives "U+0041 'A'".
        if (flags_.sharp && u <= 0x10FFFF && IsPrintRune(static_cast<int32_t>(u))) {
          s += " '";
          AppendRune(s, static_cast<int32_t>(u));
          s += '\'';
        }
        bool old = flags_.zero;
        flags_.zero = false;
        Pad(s);
        flags_.zero = old;
        return;
      }
      default: BadVerb(v, verb);
    }
  }

  // Normalises the number so that num[0] is always a sign or a space; the later tests on num[1]
  // and the zero padding rely on this. prec is the verb's default, and an explicit precision
  // replaces it.
  void FmtFloat(double f, int verb, int prec) {
    if (flags_.prec_present) prec = flags_.prec;
    std::string num = FormatFloat(f, verb == 'F' ? 'f' : static_cast<char>(verb), prec);
    if (num[0] != '-' && num[0] != '+') num.insert(num.begin(), '+');
    if (flags_.space && num[0] == '+' && !flags_.plus) num[0] = ' ';
    if (flags_.sharp && verb != 'b' && num[1] != 'I' && num[1] != 'N') AlternateFloat(num, verb, prec);
    // Infinities and NaN are not digits, so they are padded with spaces even under the zero flag.
    // NaN also loses its added plus unless a plus or space was asked for, while an infinity keeps
    // its sign.
    if (num[1] == 'I' || num[1] == 'N') {
      bool old = flags_.zero;
      flags_.zero = false;
      if (num[1] == 'N' && !flags_.space && !flags_.plus) num.erase(0, 1);
      Pad(num);
      flags_.zero = old;
      return;
    }
    if (flags_.plus || num[0] != '+') {
      // The sign has to come before the zeros, so it is written first and the rest after the fill:
      // %08.2f on -3.5 has "-3.50", five characters, and becomes "-0003.50".
      if (flags_.zero && flags_.wid_present && flags_.wid > static_cast<int>(num.size())) {
        buf_ += num[0];
        WritePadding(flags_.wid - static_cast<int>(num.size()));
        buf_.append(num, 1);
        return;
      }
      Pad(num);
      return;
    }
    // The plus was added only to keep the sign position fixed and was not requested, so it is
    // dropped before padding.
    Pad(std::string_view(num).substr(1));
  }

  // The '#' form of a formatted float (sign at num[0]): always a decimal
  // point, and %g, %G and %x (not %X) keep trailing zeros up to the
  // precision (6 when none is given), the "0x" prefix counting as digits.
  static void AlternateFloat(std::string& num, int verb, int prec) {
    int digits = 0;
    if (verb == 'g' || verb == 'G' || verb == 'x') digits = prec < 0 ? 6 : prec;
    const bool hex = verb == 'x' || verb == 'X';
    std::string tail;
    bool has_point = false;
    bool seen_nonzero = false;
    for (size_t i = 1; i < num.size(); ++i) {
      char c = num[i];
      if (c == '.') {
        has_point = true;
        continue;
      }
      // The exponent is set aside so that the point and zeros go before it. "+1e+20" with the
      // default of 6 digits becomes "+1.00000e+20". In hex output 'e' is a digit, so only 'p'
      // marks the exponent there.
      if (c == 'p' || c == 'P' || (!hex && (c == 'e' || c == 'E'))) {
        tail = num.substr(i);
        num.resize(i);
        break;
      }
      // Leading zeros do not use up precision: "+0.5" has one significant digit, leaving five
      // zeros to add for "+0.500000".
      if (c != '0') seen_nonzero = true;
      if (seen_nonzero) --digits;
    }
    if (!has_point) {
      if (num.size() == 2 && num[1] == '0') --digits;  // a lone zero counts once
      num += '.';
    }
    if (digits > 0) num.append(static_cast<size_t>(digits), '0');
    num += tail;
  }

  void FmtFloatVerb(const Value& v, double f, int verb) {
    switch (verb) {
      case 'v': FmtFloat(f, 'g', -1); return;
      case 'b':
      case 'g':
      case 'G':
      case 'x':
      case 'X': FmtFloat(f, verb, -1); return;
      case 'f':
      case 'F':
      case 'e':
      case 'E': FmtFloat(f, verb, 6); return;
      default: BadVerb(v, verb);
    }
  }

  // The verb is checked before the bracket is written, so a bad one yields a single note for the
  // whole value. Both parts go through FmtFloatVerb, and width and precision apply to each part
  // separately.
  void FmtComplex(const Value& v, int verb) {
    switch (verb) {
      case 'v':
      case 'b':
      case 'x':
      case 'X':
      case 'g':
      case 'G':
      case 'f':
      case 'F':
      case 'e':
      case 'E': break;
      default: BadVerb(v, verb); return;
    }
    bool old_plus = flags_.plus;
    buf_ += '(';
    FmtFloatVerb(v, v.real(), verb);
    // Forces a sign on the imaginary part, since that sign is what separates the two numbers, as
    // in "(1+2i)".
    flags_.plus = true;
    FmtFloatVerb(v, v.imag(), verb);
    buf_ += "i)";
    flags_.plus = old_plus;
  }

  // Prints an address, with 0 standing for an absent value. 'v' shows "<nil>" for 0 and otherwise
  // hex with a prefix; under %#v the type comes first, as in "(type)(0x...)" or "(type)(nil)".
  void FmtPointer(const Value& v, int verb) {
    uintptr_t address = 0;
    if (!v.is_absent()) {
      address = v.kind() == Kind::kString ? reinterpret_cast<uintptr_t>(v.as_string().data())
                                          : reinterpret_cast<uintptr_t>(v.object());
      if (v.kind() != Kind::kString && v.kind() != Kind::kRecord && v.kind() != Kind::kList &&
          v.kind() != Kind::kMap && v.kind() != Kind::kFunc) {
        address = reinterpret_cast<uintptr_t>(&v);
      }
    }
    switch (verb) {
      case 'v':
        if (flags_.sharp_v) {
          buf_ += '(';
          buf_ += TypeString(v);
          buf_ += ")(";
          if (address == 0) {
            buf_ += "nil";
          } else {
            bool old = flags_.sharp;
            flags_.sharp = true;
            FmtIntegerBase(address, 16, false, 'v', kLowerDigits);
            flags_.sharp = old;
          }
          buf_ += ')';
        } else if (address == 0) {
          PadString("<nil>");
        } else {
          bool old = flags_.sharp;
          flags_.sharp = true;
          FmtIntegerBase(address, 16, false, 'v', kLowerDigits);
          flags_.sharp = old;
        }
        return;
      case 'p': {
        bool old = flags_.sharp;
        // The sharp flag works the other way round for 'p': plain %p has the "0x" prefix and %#p
        // leaves it out.
        flags_.sharp = !flags_.sharp;
        FmtIntegerBase(address, 16, false, 'v', kLowerDigits);
        flags_.sharp = old;
        return;
      }
      case 'b':
      case 'o':
      case 'd':
      case 'x':
      case 'X': {
        Value as_int = Value::Integer(Kind::kInt64, static_cast<int64_t>(address));
        FmtInteger(as_int, address, false, verb);
        return;
      }
      default: BadVerb(v, verb);
    }
  }

 private:
  std::string& buf_;
};

bool IsStringArg(const Value& v) {
  return v.kind() == Kind::kString && !v.is_optional();
}

// Reads decimal digits in [start, end) and leaves newi at the first character that is not one. The
// limit is tested before each multiplication, so num cannot overflow an int. A number that is too
// long gives false with newi at end, which makes the caller skip the rest of the range.
bool ParseNum(std::string_view s, size_t start, size_t end, int& num, size_t& newi) {
  num = 0;
  bool isnum = false;
  newi = start;
  if (start >= end) {
    newi = end;
    return false;
  }
  for (; newi < end && s[newi] >= '0' && s[newi] <= '9'; ++newi) {
    if (num > 1000000) {
      num = 0;
      newi = end;
      return false;
    }
    num = num * 10 + (s[newi] - '0');
    isnum = true;
  }
  return isnum;
}

}  // namespace

void AppendSprint(std::string& out, std::span<const Value> args) {
  Printer p(out);
  bool prev_string = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool is_string = IsStringArg(args[i]);
    // A space goes only between two neighbours that are both not strings: "a", 1, 2, "b" gives "a1
    // 2b". AppendSprintln puts one between all arguments regardless.
    if (i > 0 && !is_string && !prev_string) out += ' ';
    p.PrintArg(args[i], 'v');
    prev_string = is_string;
  }
}

void AppendSprintln(std::string& out, std::span<const Value> args) {
  Printer p(out);
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ' ';
    p.PrintArg(args[i], 'v');
  }
  out += '\n';
}

namespace {

// One Sprintf call: walks the format once, keeping which argument comes next
// and whether an explicit [n] index has changed the order.
class Formatter {
 public:
  Formatter(std::string& out, std::string_view format, std::span<const Value> args)
      : out_(out), format_(format), args_(args), printer_(out) {}

  // Each pass copies literal text up to '%' and then reads flags, index, width, precision, index
  // and verb in that order. The flags are reset for each verb, but arg_num_ carries over, so a
  // plain verb after "%[2]d" takes the third argument.
  void Run() {
    for (size_t i = 0; i < format_.size();) {
      good_arg_num_ = true;
      const size_t literal = i;
      while (i < format_.size() && format_[i] != '%') ++i;
      if (i > literal) out_.append(format_.substr(literal, i - literal));
      if (i >= format_.size()) break;
      ++i;
      printer_.flags_ = Flags();
      if (ParseFlagsAndSimpleVerb(i)) continue;
      i = ArgNumber(i);
      i = ParseWidth(i);
      i = ParsePrecision(i);
      // An index may also stand right before the verb, as in "%[2]*[1]d". It is skipped when the
      // last thing read was already an index, because one position takes only one.
      if (!after_index_) i = ArgNumber(i);
      if (i >= format_.size()) {
        out_ += "%!(NOVERB)";
        break;
      }
      const DecodedRune d = DecodeRuneAt(format_, i);
      i += d.size;
      PrintVerb(d.rune);
    }
    // Once an explicit index has been used, arguments may be skipped or repeated on purpose, so
    // leftovers are no longer reported.
    if (!reordered_ && arg_num_ < args_.size()) AppendExtra();
  }

 private:
  // Reads the flags after '%'; a lower-case verb right after them is printed
  // at once (the common case), and true says so.
  bool ParseFlagsAndSimpleVerb(size_t& i) {
    Flags& flags = printer_.flags_;
    for (; i < format_.size(); ++i) {
      const char c = format_[i];
      if (c == '#') {
        flags.sharp = true;
      } else if (c == '0') {
        // Zero padding makes no sense for left-justified text, so '-' wins in either order: both
        // "%-05d" and "%0-5d" pad with spaces on the right.
        flags.zero = !flags.minus;
      } else if (c == '+') {
        flags.plus = true;
      } else if (c == '-') {
        flags.minus = true;
        flags.zero = false;
      } else if (c == ' ') {
        flags.space = true;
      } else {
        // With no argument left, even a simple verb goes the long way, where PrintVerb writes the
        // MISSING note.
        if (c < 'a' || c > 'z' || arg_num_ >= args_.size()) return false;
        PrintNextArg(c);
        ++i;
        return true;
      }
    }
    return false;
  }

  // An explicit argument index "[n]" at i, if there is one.
  size_t ArgNumber(size_t i) {
    if (i >= format_.size() || format_[i] != '[') {
      after_index_ = false;
      return i;
    }
    reordered_ = true;
    const std::string_view f = format_.substr(i);
    size_t width = 1;
    bool ok = false;
    int index = 0;
    if (f.size() >= 3) {
      for (size_t j = 1; j < f.size(); ++j) {
        if (f[j] != ']') continue;
        int n;
        size_t after;
        const bool is_number = ParseNum(f, 1, j, n, after);
        width = j + 1;
        // The digits must fill the brackets completely, so "[2x]" is rejected.
        ok = is_number && after == j;
        if (ok) index = n - 1;
        break;
      }
    }
    if (ok && index >= 0 && static_cast<size_t>(index) < args_.size()) {
      arg_num_ = static_cast<size_t>(index);
      after_index_ = true;
      return i + width;
    }
    good_arg_num_ = false;
    after_index_ = ok;
    return i + width;
  }

  // The next argument as a width or precision ('*').
  bool IntFromArg(int& num) {
    bool is_int = false;
    num = 0;
    if (arg_num_ < args_.size()) {
      const Value& a = args_[arg_num_];
      if (a.is_integer() && !a.is_optional()) {
        num = static_cast<int>(a.as_int());
        is_int = a.as_int() == static_cast<int64_t>(num);
      }
      ++arg_num_;
      if (num > 1000000 || num < -1000000) {
        num = 0;
        is_int = false;
      }
    }
    return is_int;
  }

  size_t ParseWidth(size_t i) {
    Flags& flags = printer_.flags_;
    if (i < format_.size() && format_[i] == '*') {
      flags.wid_present = IntFromArg(flags.wid);
      if (!flags.wid_present) out_ += "%!(BADWIDTH)";
      // A negative width from an argument means left-justify with its absolute value, so -5 acts
      // like "%-5".
      if (flags.wid < 0) {
        flags.wid = -flags.wid;
        flags.minus = true;
        flags.zero = false;
      }
      after_index_ = false;
      return i + 1;
    }
    size_t after;
    flags.wid_present = ParseNum(format_, i, format_.size(), flags.wid, after);
    // Digits directly after an index, as in "%[3]5d", are an error: the index must come before a
    // '*' or the verb. The same holds for an index followed by '.'.
    if (after_index_ && flags.wid_present) good_arg_num_ = false;
    return after;
  }

  size_t ParsePrecision(size_t i) {
    if (i + 1 >= format_.size() || format_[i] != '.') return i;
    Flags& flags = printer_.flags_;
    ++i;
    if (after_index_) good_arg_num_ = false;
    i = ArgNumber(i);
    if (i < format_.size() && format_[i] == '*') {
      flags.prec_present = IntFromArg(flags.prec);
      // A negative precision argument is treated as none given, and BADPREC is written.
      if (flags.prec < 0) {
        flags.prec = 0;
        flags.prec_present = false;
      }
      if (!flags.prec_present) out_ += "%!(BADPREC)";
      after_index_ = false;
      return i + 1;
    }
    size_t after;
    flags.prec_present = ParseNum(format_, i, format_.size(), flags.prec, after);
    // A point without digits means precision 0, not the verb's default, so "%.f" rounds to a whole
    // number.
    if (!flags.prec_present) {
      flags.prec = 0;
      flags.prec_present = true;
    }
    return after;
  }

  void PrintVerb(int verb) {
    // Tested first because "%%" takes no argument and so must not report a bad or missing one.
    if (verb == '%') {
      out_ += '%';
    } else if (!good_arg_num_) {
      out_ += "%!";
      AppendRune(out_, verb);
      out_ += "(BADINDEX)";
    } else if (arg_num_ >= args_.size()) {
      out_ += "%!";
      AppendRune(out_, verb);
      out_ += "(MISSING)";
    } else {
      PrintNextArg(verb);
    }
  }

  // Needs arg_num_ to be below args_.size(); both callers check this first.
  void PrintNextArg(int verb) {
    Flags& flags = printer_.flags_;
    if (verb == 'v') {
      flags.sharp_v = flags.sharp;
      flags.sharp = false;
      flags.plus_v = flags.plus;
      flags.plus = false;
    }
    printer_.PrintArg(args_[arg_num_], verb);
    ++arg_num_;
  }

  // Arguments that no verb took.
  void AppendExtra() {
    // Clears what the last verb left behind, so its width or precision does not shape the leftover
    // values.
    printer_.flags_ = Flags();
    out_ += "%!(EXTRA ";
    for (size_t i = arg_num_; i < args_.size(); ++i) {
      if (i > arg_num_) out_ += ", ";
      if (IsNilArg(args_[i])) {
        out_ += "<nil>";
      } else {
        out_ += TypeString(args_[i]);
        out_ += '=';
        printer_.PrintArg(args_[i], 'v');
      }
    }
    out_ += ')';
  }

  std::string& out_;
  std::string_view format_;
  // Like the format, the arguments are only viewed, so the caller's storage must outlive the
  // Formatter. The counters below are not reset by Run, so an object serves a single call.
  std::span<const Value> args_;
  Printer printer_;
  size_t arg_num_ = 0;
  bool after_index_ = false;
  bool reordered_ = false;
  bool good_arg_num_ = true;
};

}  // namespace

void AppendSprintf(std::string& out, std::string_view format, std::span<const Value> args) {
  Formatter(out, format, args).Run();
}

// Gives the code point in at least four hex digits and adds the character itself only when it is
// printable: 'A' gives "U+0041 'A'", a newline just "U+000A". The buffer holds the longest case,
// "U+" with eight digits and the terminator.
std::string DescribeRune(DecodedRune d) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(d.rune));
  std::string out = hex;
  if (IsPrintRune(d.rune)) {
    out += " '";
    AppendRune(out, d.rune);
    out += '\'';
  }
  return out;
}

}  // namespace text_template

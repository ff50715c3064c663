/*
 * Decides which tag and typed value a YAML scalar has. Resolve first settles the tags that need no
 * look at the text, then ResolvePlain picks the candidate forms from the first character: fixed
 * words such as "true", then timestamps, integers and floats, with a string as the fallback.
 * Resolve finally compares what was found with the explicit tag and reports a mismatch as an error
 * message. The helpers keep no state between calls, and those that consume text shorten the view
 * they are given.
 */
#include "config/yaml_scalar.h"

#include <cmath>
#include <limits>

#include "gotext/parse_number.h"

namespace zorvan::config::yaml {
namespace {

constexpr std::string_view kLongTagPrefix = "tag:yaml.org,2002:";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Every parse failure becomes nullopt, so ResolvePlain can simply go on to the next form.
std::optional<int64_t> ParseSigned(std::string_view s, int base) {
  const gotext::Parsed<int64_t> parsed = gotext::ParseInt(s, base, 64);
  if (!parsed.ok()) return std::nullopt;
  return parsed.value;
}

std::optional<uint64_t> ParseUnsigned(std::string_view s, int base) {
  const gotext::Parsed<uint64_t> parsed = gotext::ParseUint(s, base, 64);
  if (!parsed.ok()) return std::nullopt;
  return parsed.value;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsYamlStyleFloat(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // A leading dot needs a digit after it, so "." and "+." are refused, while "5." passes through
    // the other branch.
    if (i == digits) return false;
  } else {
    size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == digits) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // An exponent mark without digits, as in "1e" or "1e+", is no float.
    if (i == digits) return false;
  }
  // The whole text must be used up: "1.2.3" stops at its second dot and fails.
  return i == s.size();
}

// A decimal float in a form already checked; nullopt on overflow.
std::optional<double> ParseDecimalFloat(std::string_view s) {
  const gotext::Parsed<double> parsed = gotext::ParseFloat(s, 64);
  if (!parsed.ok()) return std::nullopt;
  return parsed.value;
}

// Up to two digits (exactly two when `fixed`).
bool TakeNumber(std::string_view& s, bool fixed, int& out) {
  if (s.empty() || !IsDigit(s[0])) return false;
  if (s.size() < 2 || !IsDigit(s[1])) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  // At most two digits are taken: "123" yields 12 and leaves "3", which the caller's next check
  // then refuses.
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

// Leaves the view untouched on a mismatch, so the caller may still test for something else at the
// same place.
bool TakeChar(std::string_view& s, char c) {
  if (s.empty() || s[0] != c) return false;
  s.remove_prefix(1);
  return true;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2024 but 28
// in 1900.
int DaysIn(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))) return 29;
  return kDays[month - 1];
}

// What follows the date: an upper or lower case T and a time with a zone, blanks and a time
// without one, or nothing.
enum class TimeForm { kUpperT, kLowerT, kSpace, kDateOnly };

// Consumes the text from the left, one field at a time, and succeeds when nothing is left over.
// Single-digit months, days, hours, minutes and seconds are accepted, so "2001-1-2" is a date.
bool MatchesTimestamp(std::string_view s, TimeForm form) {
  if (s.size() < 4) return false;
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (!IsDigit(s[i])) return false;
    year = year * 10 + (s[i] - '0');
  }
  s.remove_prefix(4);
  int month = 0;
  int day = 0;
  // The month's range is checked before DaysIn uses it as an index.
  if (!TakeChar(s, '-') || !TakeNumber(s, false, month) || month < 1 || month > 12) return false;
  if (!TakeChar(s, '-') || !TakeNumber(s, false, day)) return false;
  if (day < 1 || day > DaysIn(month, year)) return false;
  if (form == TimeForm::kDateOnly) return s.empty();
  if (form == TimeForm::kSpace) {
    if (s.empty() || s[0] != ' ') return false;
    while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  } else if (!TakeChar(s, form == TimeForm::kUpperT ? 'T' : 't')) {
    return false;
  }
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (!TakeNumber(s, false, hour) || hour > 23) return false;
  if (!TakeChar(s, ':') || !TakeNumber(s, false, minute) || minute > 59) return false;
  if (!TakeChar(s, ':') || !TakeNumber(s, false, second) || second > 59) return false;
  // The separator is taken just when a digit follows; in "12:00:00." the dot stays behind and
  // makes the checks below fail.
  if (s.size() >= 2 && (s[0] == '.' || s[0] == ',') && IsDigit(s[1])) {
    s.remove_prefix(1);
    while (!s.empty() && IsDigit(s[0])) s.remove_prefix(1);
  }
  // The form with blanks takes no zone, so a trailing "Z" or "+01:00" makes it fail.
  if (form == TimeForm::kSpace) return s.empty();
  if (TakeChar(s, 'Z')) return s.empty();
  // Without a "Z" the rest must be exactly six characters such as "+05:30"; the size check comes
  // first so that the indexing and both substr calls stay in range.
  if (s.size() != 6 || (s[0] != '+' && s[0] != '-') || s[3] != ':') return false;
  std::string_view hours = s.substr(1, 2);
  std::string_view minutes = s.substr(4, 2);
  int offset_hours = 0;
  int offset_minutes = 0;
  return TakeNumber(hours, true, offset_hours) && TakeNumber(minutes, true, offset_minutes) &&
         offset_hours <= 24 && offset_minutes <= 60;
}

// Four digits and a "-" are required up front, which turns away ordinary numbers before the four
// forms are tried. The forms exclude each other by what follows the day, so their order does not
// affect the result.
bool IsTimestamp(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i != 4 || i == s.size() || s[i] != '-') return false;
  for (TimeForm form : {TimeForm::kUpperT, TimeForm::kLowerT, TimeForm::kSpace, TimeForm::kDateOnly}) {
    if (MatchesTimestamp(s, form)) return true;
  }
  return false;
}

// Leaves the value fields at their defaults; the helpers below fill the one that matches the type.
Resolved Make(std::string_view tag, ScalarType type) {
  Resolved r;
  r.tag = std::string(tag);
  r.type = type;
  return r;
}

Resolved MakeInt(int64_t value) {
  Resolved r = Make(kIntTag, ScalarType::kInt);
  r.integer = value;
  return r;
}

// Shares the !!int tag with MakeInt, so a reader must look at the type to know which field holds
// the number.
Resolved MakeUint(uint64_t value) {
  Resolved r = Make(kIntTag, ScalarType::kUint);
  r.unsigned_integer = value;
  return r;
}

Resolved MakeFloat(double value) {
  Resolved r = Make(kFloatTag, ScalarType::kFloat);
  r.floating = value;
  return r;
}

// Matches exact spellings: "True" is a boolean, but "tRUE" is not. Words such as "yes" and "off"
// are absent and end up as strings.
std::optional<Resolved> FromTable(std::string_view s) {
  auto bool_value = [](bool value) {
    Resolved r = Make(kBoolTag, ScalarType::kBool);
    r.boolean = value;
    return r;
  };
  if (s == "true" || s == "True" || s == "TRUE") return bool_value(true);
  if (s == "false" || s == "False" || s == "FALSE") return bool_value(false);
  // An empty text counts as null, as for a key with nothing after its colon.
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
    return Make(kNullTag, ScalarType::kNull);
  if (s == ".nan" || s == ".NaN" || s == ".NAN") return MakeFloat(std::numeric_limits<double>::quiet_NaN());
  if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF") {
    return MakeFloat(std::numeric_limits<double>::infinity());
  }
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF")
    return MakeFloat(-std::numeric_limits<double>::infinity());
  if (s == "<<") return Make(kMergeTag, ScalarType::kString);
  return std::nullopt;
}

// The first character decides which forms a plain scalar may take.
enum class Hint { kNone, kSign, kDigit, kTable, kDot, kEmpty };

Hint HintOf(std::string_view s) {
  if (s.empty()) return Hint::kEmpty;
  char c = s[0];
  if (c == '+' || c == '-') return Hint::kSign;
  if (IsDigit(c)) return Hint::kDigit;
  // These letters merely make FromTable worth a look: "yes" gets this hint too, is not found there
  // and becomes a string.
  if (std::string_view("yYnNtTfFoO~").find(c) != std::string_view::npos) return Hint::kTable;
  if (c == '.') return Hint::kDot;
  return Hint::kNone;
}

// The plain resolution; `tag` only steers whether timestamps are tried.
Resolved ResolvePlain(std::string_view tag, std::string_view in) {
  Hint hint = HintOf(in);
  // Text such as "hello" is settled here, without a table lookup or number parsing.
  if (hint == Hint::kNone) return Make(kStrTag, ScalarType::kString);
  if (std::optional<Resolved> known = FromTable(in)) return *known;
  switch (hint) {
    case Hint::kTable:
    case Hint::kEmpty:
    case Hint::kNone: break;
    case Hint::kDot: {
      // Only the decimal form: ".5", ".5e3".
      if (in.size() >= 2 && IsYamlStyleFloat(in)) {
        if (std::optional<double> value = ParseDecimalFloat(in)) return MakeFloat(*value);
      }
      break;
    }
    case Hint::kDigit:
    case Hint::kSign: {
      // Must look at the text as written, before underscores are dropped. Under another explicit
      // tag, such as !!int, a date is not tried as a timestamp.
      if ((tag.empty() || tag == kTimestampTag) && IsTimestamp(in))
        return Make(kTimestampTag, ScalarType::kTimestamp);
      std::string plain;
      plain.reserve(in.size());
      // Underscores may group digits: "1_000" is parsed as "1000". The copy serves the number
      // forms alone, and the caller still has the text as written.
      for (char c : in) {
        if (c != '_') plain += c;
      }
      // Signed comes before unsigned, so kUint is left for values above the int64_t range:
      // 9223372036854775807 gives kInt and 9223372036854775808 gives kUint.
      if (std::optional<int64_t> value = ParseSigned(plain, 0)) return MakeInt(*value);
      if (std::optional<uint64_t> value = ParseUnsigned(plain, 0)) return MakeUint(*value);
      // Whole numbers too large for 64 bits also match this form: 99999999999999999999 becomes the
      // double 1e20.
      if (IsYamlStyleFloat(plain)) {
        if (std::optional<double> value = ParseDecimalFloat(plain)) return MakeFloat(*value);
      }
      std::string_view p = plain;
      // The base is passed explicitly here, so the prefix is cut off first: "0b101" is read as
      // "101" in base 2, which is 5.
      if (p.starts_with("0b")) {
        if (std::optional<int64_t> value = ParseSigned(p.substr(2), 2)) return MakeInt(*value);
        if (std::optional<uint64_t> value = ParseUnsigned(p.substr(2), 2)) return MakeUint(*value);
      } else if (p.starts_with("-0b")) {
        // The sign stands before the prefix and has to be put back: "-0b101" becomes "-101" in
        // base 2, which is -5.
        if (std::optional<int64_t> value = ParseSigned("-" + std::string(p.substr(3)), 2))
          return MakeInt(*value);
      }
      // The same scheme in base 8: "0o17" is read as "17", which is 15.
      if (p.starts_with("0o")) {
        if (std::optional<int64_t> value = ParseSigned(p.substr(2), 8)) return MakeInt(*value);
        if (std::optional<uint64_t> value = ParseUnsigned(p.substr(2), 8)) return MakeUint(*value);
      } else if (p.starts_with("-0o")) {
        if (std::optional<int64_t> value = ParseSigned("-" + std::string(p.substr(3)), 8))
          return MakeInt(*value);
      }
      break;
    }
  }
  return Make(kStrTag, ScalarType::kString);
}

// Tags outside this list, such as !!binary or a user's own, are not checked against the text.
bool IsResolvable(std::string_view tag) {
  return tag.empty() || tag == kStrTag || tag == kBoolTag || tag == kIntTag || tag == kFloatTag ||
         tag == kNullTag || tag == kTimestampTag;
}

}  // namespace

std::string ShortTag(std::string_view tag) {
  if (tag.starts_with(kLongTagPrefix)) return "!!" + std::string(tag.substr(kLongTagPrefix.size()));
  return std::string(tag);
}

// The tag must already be in the short form: a long one such as "tag:yaml.org,2002:int" matches
// none of the constants and would be kept as an opaque tag on a string.
Resolution Resolve(std::string_view tag, std::string_view text) {
  Resolution result;
  if (!IsResolvable(tag)) {
    result.value = Make(tag, ScalarType::kString);
    return result;
  }
  // An explicit !!str wins over the look of the text, so "123" and "true" stay strings.
  if (tag == kStrTag) {
    result.value = Make(kStrTag, ScalarType::kString);
    return result;
  }
  result.value = ResolvePlain(tag, text);
  if (tag.empty() || tag == result.value.tag) return result;
  // An integer is accepted where a float is asked for: !!float with the text "3" gives 3.0. Beyond
  // 2^53 the conversion may round.
  if (tag == kFloatTag && result.value.type == ScalarType::kInt) {
    result.value = MakeFloat(static_cast<double>(result.value.integer));
    return result;
  }
  // The value keeps what the text looked like, not what the tag asked for, so callers have to
  // check the error first.
  result.error =
      "cannot decode " + result.value.tag + " `" + std::string(text) + "` as a " + std::string(tag);
  return result;
}

}  // namespace zorvan::config::yaml

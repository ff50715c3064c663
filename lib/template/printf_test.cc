/*
 * Checks the text that printf and print produce inside templates, from ordinary verbs to malformed
 * formats, and then checks very large precisions separately. The table goes through the shared
 * helper, which parses and executes each row and compares output and error. Most formatting
 * mistakes are expected in the output, as in %!d(string=x), with an empty error; a row has an
 * error only where parsing fails or an argument cannot be evaluated or has the wrong type for the
 * call. The last test builds its template directly because it checks the length and both ends of
 * the result instead of a full expected string.
 */
#include <gtest/gtest.h>

#include <string>

#include "template/reference_cases.h"
#include "template/template.h"
#include "template/test_records.h"

namespace text_template {
namespace {

using testing::ReferenceCase;

// printf verbs, flags, widths, argument indexes and argument errors.
const ReferenceCase kCases[] = {
    {"{{printf \"%5.2f|%-5d|%05d|%x|%X|%q|%v|%+d|%e|%g\" 3.14159 42 -42 255 \"hi\" \"a\\\"b\" 1e6 5 "
     "1234.5678 1e21}}",
     " 3.14|42   |-0042|ff|6869|\"a\\\"b\"|1e+06|+5|1.234568e+03|1e+21", ""},
    {"{{printf \"%d %s\" \"x\" 1}}|{{printf \"%d\" 1 2}}|{{printf \"%d\"}}|{{printf \"%!\"}}|{{printf \"%z\" "
     "3}}",
     "%!d(string=x) %!s(int=1)|1%!(EXTRA int=2)|%!d(MISSING)|%!!(MISSING)|%!z(int=3)", ""},
    {"{{\"a very long string indeed yes\" | printf \"%d\"}}", "%!d(string=a very long string indeed yes)",
     ""},
    {"{{printf \"%08.3f|%+.2e|%x|% x|%#x|%#o|%b|%c|%U|%#U|%q|%t|%5t|%-5s|%.2s|%5.1q\" -3.14159 12345.678 "
     "\"hi\" \"hi\" 255 8 5 65 0x1F600 0x41 'x' true false \"ab\" \"abcdef\" \"xyz\"}}",
     "-003.142|+1.23e+04|6869|68 69|0xff|010|101|A|U+1F600|U+0041 'A'|'x'|true|false|ab   |ab|  \"x\"", ""},
    {"{{printf \"%[2]d %[1]d\" 1 2}} {{printf \"%[3]d\" 1}} {{printf \"%*d|%-*d|%.*f\" 5 1 4 2 2 3.14159}} "
     "{{printf \"%d %v\" nil nil}}",
     "2 1 %!d(BADINDEX)     1|2   |3.14 %!d(<nil>) <nil>", ""},
    {"{{printf \"%v %+v %T %T %T\" .Component .Component 1 \"s\" .M}}",
     "{comp 3 {u t} map[a:1 b:2]} {Name:comp ReplicaCount:3 Image:{URL:u Tag:t} EnvVars:map[a:1 b:2]} int "
     "string map[string]string",
     ""},
    {"{{printf \"%6.2v|%g|%G|%e|%.3g|%.10g|%g\" 3.14159 1e-5 1e-7 0.0 1234567.0 1e100 100000.0}}",
     "   3.1|1e-05|1E-07|0.000000e+00|1.23e+06|1e+100|100000", ""},
    {"{{printf \"%d\" 1.5}} {{printf \"%s\" 1.5}} {{printf \"%.0f %.1f %.2f\" 2.5 0.05 1.005}}",
     "%!d(float64=1.5) %!s(float64=1.5) 2 0.1 1.00", ""},
    {"{{printf \"%v|%d|%x|%o\" .I32 .I32 .I32 .I32}} {{printf \"%05s|%-05d|%+05d|% d|%+q|%#q|%#q\" \"ab\" 3 "
     "3 3 \"\xc3"
     "\xa9"
     "\" \"a`b\" \"ab\"}}",
     "-5|-5|-5|-5 000ab|3    |+0003| 3|\"\\u00e9\"|\"a`b\"|`ab`", ""},
    {"{{print 1.0 2.50 -0.0 1e-7 123456789.0 1e20 1e21 0.000123}}",
     "1 2.5 -0 1e-07 1.23456789e+08 1e+20 1e+21 0.000123", ""},
    {"{{printf \"%s\" .M.k.X}}", "",
     "template: t.yaml:1:16: executing \"t.yaml\" at <.M.k.X>: can't evaluate field X in type string"},
    {"{{printf \"%.3d|%8.3d|%-8.3x|%+.0d|%.0d|%#b|%O\" 7 7 255 0 0 5 8}}",
     "007|     007|0ff     |||0b101|0o10", ""},
    {"{{printf \"%*d\" \"x\" 1}} {{printf \"%.*d\" -1 5}} {{printf \"%[0]d %[x]d\" 1}} {{printf "
     "\"%[2]*[1]d\" 5 3}}",
     "%!(BADWIDTH)1 %!(BADPREC)5 %!d(BADINDEX) %!d(BADINDEX)   5", ""},
    {"{{printf \"%v %v %.2f %8.3v\" 1i 1+2i 1.5i 2.5}}", "(0+1i) (1+2i) (0.00+1.50i)      2.5", ""},
    // Format characters, unassigned code points and tags are escaped; U+180E has been Cf since Unicode 6.3.
    {"{{printf \"%q\" \"a\\u180eb\\u202fc\\u0600d\\u0378e\\u00adf\"}}|{{printf \"%q\" \"\\U000e0001\"}}",
     "\"a\\u180eb\\u202fc\\u0600d\\u0378e\\u00adf\"|\"\\U000e0001\"", ""},
    // Runes take the same test as texts.
    {"{{printf \"%q %q %+q %#U %#U %#U\" 8443 0x180e 0xe9 0x180e 0x2c2f 0xa7c7}}",
     "'\\u20fb' '\\u180e' '\\u00e9' U+180E U+2C2F U+A7C7 '\ua7c7'", ""},
    {"{{printf \"%q %c %U\" 0x110000 -1 -1}}",
     "'\xef"
     "\xbf"
     "\xbd"
     "' \xef"
     "\xbf"
     "\xbd"
     " U+FFFFFFFFFFFFFFFF",
     ""},
    {"{{printf \"%s %v %d\" .Envs.none (index .List 0) true}}", "",
     "template: t.yaml:1:25: executing \"t.yaml\" at <.Envs.none>: can't evaluate field none in type "
     "[]main.Env"},
    {"{{printf \"%%|%5%|%-3c|%03c\" 'x' 'y'}}", "%|%|x  |00y", ""},
    {"{{printf \"%x %X %q %s\" .List .List .List .List}}", "[78 79] [78 79] [\"x\" \"y\"] [x y]", ""},
    {"{{printf \"%d\" .List}} {{printf \"%v %d\" .M .M}}",
     "[%!d(string=x) %!d(string=y)] map[a:b k:v] map[%!d(string=a):%!d(string=b) "
     "%!d(string=k):%!d(string=v)]",
     ""},
    {"{{printf 3}}", "", "template: t.yaml:1:9: executing \"t.yaml\" at <3>: expected string; found 3"},
    {"{{printf .Org}}", "acme", ""},
    {"{{printf \"%v|%5v|%-5v|\" true 1 \"a\"}}", "true|    1|a    |", ""},
    {"{{printf \"%3c|%-4q|%U\" 'x' 'y' 'z'}}", "  x|'y' |U+007A", ""},
    {"{{printf \"%e %E %f %F %g %G\" 1e10 1e10 1e10 1e10 1e10 1e10}}",
     "1.000000e+10 1.000000E+10 10000000000.000000 10000000000.000000 1e+10 1E+10", ""},
    {"{{printf \"%.2e %.0e %.3f %.0f %.1g %.4g\" 0.000123 5.5 2.0005 0.5 0.15 123456.0}}",
     "1.23e-04 6e+00 2.001 0 0.1 1.235e+05", ""},
    {"{{printf \"%8.2f|%-8.2f|%08.2f|%+08.2f|% .2f|% 8.2f\" 3.14159 3.14159 -3.14159 3.14159 3.14159 "
     "3.14159}}",
     "    3.14|3.14    |-0003.14|+0003.14| 3.14|    3.14", ""},
    {"{{printf \"%x|%X|%#x|%#X|%x\" -255 -255 -255 -255 0}}", "-ff|-FF|-0xff|-0XFF|0", ""},
    {"{{printf \"%o|%#o|%O|%b|%#b\" 64 64 64 -5 5}}", "100|0100|0o100|-101|0b101", ""},
    {"{{printf \"%5s|%-5s|%.1s|%5.1s|%x|%X|% X|%#x\" \"h\xc3"
     "\xa9"
     "llo\" \"\xc3"
     "\xa9"
     "\" \"h\xc3"
     "\xa9"
     "llo\" \"h\xc3"
     "\xa9"
     "llo\" \"\xc3"
     "\xa9"
     "\" \"\xc3"
     "\xa9"
     "\" \"ab\" \"ab\"}}",
     "h\xc3"
     "\xa9"
     "llo|\xc3"
     "\xa9"
     "    |h|    h|c3a9|C3A9|61 62|0x6162",
     ""},
    {"{{printf \"%q|%+q|%#q|%#+q\" \"\xc3"
     "\xa9"
     "\n\" \"\xc3"
     "\xa9"
     "\n\" \"\xc3"
     "\xa9"
     "\n\" \"\xc3"
     "\xa9"
     "\"}}",
     "", "template: t.yaml:1: unterminated quoted string"},
    {"{{printf \"%v %s\" .M .List}}", "map[a:b k:v] [x y]", ""},
    {"{{printf \"%10v|%-10v|\" .List .M}}",
     "[         x          y]|map[a         :b          k         :v         ]|", ""},
    {"{{printf \"%d|%s\" .Component.Image .Component.Image}}", "{%!d(string=u) %!d(string=t)}|{u t}", ""},
    {"{{printf \"%v\" 1e-320}} {{printf \"%g\" 5e-324}} {{print 1.7976931348623157e308}}",
     "1e-320 5e-324 1.7976931348623157e+308", ""},
    {"{{printf \"%.3v|%.3s|%.0s\" \"abcdef\" \"ab\" \"ab\"}}", "abc|ab|", ""},
    {"{{printf \"%[1]s %[1]q %[2]d\" \"a\" 1}}", "a \"a\" 1", ""},
    {"{{printf \"%[2]d %d\" 1 2 3}}", "2 3", ""},
    {"{{printf \"%[5]d\" 1 2}}", "%!d(BADINDEX)", ""},
    {"{{printf \"%.[2]d\" 1 2}}", "2", ""},
    {"{{printf \"%-+5d|%+-5d|%0-5d|%-05d\" 1 1 1 1}}", "+1   |+1   |1    |1    ", ""},
    {"{{printf \"%#v\" 1}}", "1", ""},
    {"{{printf \"%c|%c\" 0x1F600 65}}",
     "\xf0"
     "\x9f"
     "\x98"
     "\x80"
     "|A",
     ""},
    {"{{printf \"% d|% d|%+ d\" 5 -5 5}}", " 5|-5|+5", ""},
    {"{{printf \"%6.3d|%-6.3d|%06.3d\" -5 5 5}}", "  -005|005   |   005", ""},
    {"{{printf \"%d %d %d\" 'a' 1_0 0x_1}}", "97 10 1", ""},
    {"{{print 1 2}}{{print \"a\" \"b\"}}{{print 1 \"a\" 2}}{{print (index .Envs 0).Mode (index .Envs "
     "0).Mode}}",
     "1 2ab1a2SIMPLESIMPLE", ""},
    {"{{printf \"%x|%X|%.2x|%.0x|%x|%x|%x|%b|%b|%x\" 1.5 -1.5 3.14159 1.99 0.0 1e300 5e-324 1.0 0.1 255.0}}",
     "0x1.8p+00|-0X1.8P+00|0x1.92p+01|0x1p+01|0x0p+00|0x1.7e43c8800759cp+996|0x1p-1074|4503599627370496p-52|"
     "7205759403792794p-56|0x1.fep+07",
     ""},
    {"{{printf \"%x %x %.1x %.3x\" 0.1 2.0 1.96875 1.99999}}",
     "0x1.999999999999ap-04 0x1p+01 0x1.0p+01 0x1.000p+01", ""},
    {"{{printf \"%#g|%#.3g|%#.0f|%#.0e|%#x|%#X|%#g|%#g\" 1.0 1.0 1.0 1.0 1.0 1.0 123456.0 0.000123}}",
     "1.00000|1.00|1.|1.e+00|0x1.0000p+00|0X1.P+00|123456.|0.000123000", ""},
    {"{{printf \"%#v\" .Component}}",
     "main.Component{Name:\"comp\", ReplicaCount:3, Image:main.Image{URL:\"u\", Tag:\"t\"}, "
     "EnvVars:map[string]string{\"a\":\"1\", \"b\":\"2\"}}",
     ""},
    {"{{printf \"%#v|%#v|%#v|%#v|%#v\" .List .M (index .Org 0) (slice .List 1) mkmap}}",
     "[]string{\"x\", \"y\"}|map[string]string{\"a\":\"b\", "
     "\"k\":\"v\"}|0x61|[]string{\"y\"}|map[string]bool{}",
     ""},
    {"{{printf \"%#v|%#v\" .NoImg (index .Envs 1).Poll}}", "(*main.Image)(nil)|(*int)(nil)", ""},
    {"{{printf \"%p|%p|%p\" 1 \"x\" nil}}", "%!p(int=1)|%!p(string=x)|%!p(<nil>)", ""},
    {"{{printf \"%T|%T\" (slice .List 1) (slice .Envs 0 1)}}", "[]string|[]main.Env", ""},
    {"{{printf \"%x|%X|%.2x|%8.1x|\" 1i 1.5+2i 3i 1i}}",
     "(0x0p+00+0x1p+00i)|(0X1.8P+00+0X1P+01i)|(0x0.00p+00+0x1.80p+01i)|(0x0.0p+00+0x1.0p+00i)|", ""},
};

TEST(PrintfTest, MatchesReferenceBehaviour) {
  // Argument bookkeeping is also fixed by the rows. An explicit index moves the cursor, so "%[2]d
  // %d" with 1 2 3 prints 2 and then 3, and the skipped 1 is not reported; without indexes, "%d"
  // with 1 2 appends %!(EXTRA int=2). A star takes its width from the arguments first, so "%*d"
  // with 5 1 pads 1 to five columns. Escapes pass through two languages: "\\n" in a row reaches
  // the template as an escape, but "\n" becomes a real newline, which ends a double-quoted
  // template string with a parse error.
  testing::ExpectReferenceBehaviour(kCases);
}

}  // namespace
}  // namespace text_template

namespace text_template {
namespace {

// Precisions far beyond the digits a double needs must yield every requested digit, so a
// fixed-size buffer or a silent cap in the formatter would fail here. The three verbs cover fixed,
// exponent and hexadecimal notation, each of which places its padding zeros differently.
TEST(PrintfTest, HugePrecisionsAreHonoured) {
  // An empty map is enough because printf is built in; a name found in neither place would already
  // fail in Parse.
  FuncMap funcs;
  // The raw string literal lets the template keep its own double quotes without escaping.
  auto parsed = Template::Parse("a", R"({{printf "%.100000f|%.5000e|%.3000x" 1.5 2.5 1.5}})", funcs);
  // ASSERT leaves the test on failure, so parsed is not dereferenced below unless it holds a
  // template.
  ASSERT_TRUE(parsed.ok());
  std::string out;
  // The template uses constants alone, so a default Value serves as data.
  ASSERT_TRUE(parsed->Execute(out, Value()).ok());
  // "1." + 100000 digits, "|", "2." + 5000 digits + "e+00", "|", "0x1." + 3000 digits + "p+00".
  EXPECT_EQ(out.size(), 100002u + 1 + 5006u + 1 + 3008u);
  // 1.5 needs one decimal digit, so the fourth character is already the first padding zero.
  EXPECT_EQ(out.substr(0, 4), "1.50");
  // The exponent must follow the 3000 hexadecimal digits: 1.5 is 0x1.8p+00, and the zeros go
  // between the 8 and the p. With the full length of 108118 characters, this reads from offset
  // 108114.
  EXPECT_EQ(out.substr(out.size() - 4), "p+00");
}

}  // namespace
}  // namespace text_template

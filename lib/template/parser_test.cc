/*
 * Runs a table of small templates through parsing and execution and compares both the output and
 * the exact error text with the expected strings. Each row goes to the shared helper, which parses
 * the text under the name t.yaml and, if that succeeds, executes it against a sample record. The
 * rows therefore cover both stages: errors found while parsing name just a line, as in t.yaml:1,
 * while errors found during execution add a column and the failing expression, as in t.yaml:1:8.
 * Each row is parsed on its own, so it must contain the definitions it uses.
 */
#include <gtest/gtest.h>

#include <string>

#include "template/reference_cases.h"
#include "template/template.h"
#include "template/test_records.h"

namespace text_template {
namespace {

using testing::ReferenceCase;

// Syntax errors and the trimming, comment and constant forms the parser must accept.
const ReferenceCase kCases[] = {
    {"{{if}}{{end}}", "", "template: t.yaml:1: missing value for if"},
    {"{{end}}", "", "template: t.yaml:1: unexpected {{end}}"},
    {"{{range .}}{{else}}{{else}}{{end}}", "", "template: t.yaml:1: expected end; found {{else}}"},
    {"{{define \"a\"}}x{{end}}{{define \"a\"}}y{{end}}", "",
     "template: t.yaml:1: template: multiple definition of template \"a\""},
    {"{{define \"a\"}}x{{end}}{{define \"a\"}} {{end}}{{template \"a\"}}", "x", ""},
    {"{{.X | 1}}", "", "template: t.yaml:1: non executable command in pipeline stage 2"},
    {"{{printf \"%d\" (1}}", "", "template: t.yaml:1: unclosed left paren"},
    {"{{nope 1}}", "", "template: t.yaml:1: function \"nope\" not defined"},
    {"{{\"unterminated}}", "", "template: t.yaml:1: unterminated quoted string"},
    {"{{'ab'}}", "", "template: t.yaml:1: malformed character constant: 'ab'"},
    {"{{1x}}", "", "template: t.yaml:1: bad number syntax: \"1x\""},
    {"{{09}}", "", "template: t.yaml:1: integer overflow: \"09\""},
    {"{{99999999999999999999}}", "", "template: t.yaml:1: integer overflow: \"99999999999999999999\""},
    {"{{0x}}", "", "template: t.yaml:1: illegal number syntax: \"0x\""},
    {"{{break}}", "", "template: t.yaml:1: {{break}} outside {{range}}"},
    {"{{range .List}}{{break 1}}{{end}}", "", "template: t.yaml:1: unexpected \"1\" in {{break}}"},
    {"{{$x := 1}}{{$x := 2}}{{$x}}", "2", ""},
    {"{{if .B}}{{$y := 1}}{{end}}{{$y}}", "", "template: t.yaml:1: undefined variable \"$y\""},
    {"{{template \"a\" 1 2}}", "",
     "template: t.yaml:1:11: executing \"t.yaml\" at <{{template \"a\" 1 2}}>: template \"a\" not defined"},
    {"{{template .X}}", "", "template: t.yaml:1: unexpected \".X\" in template clause"},
    {"{{with .X}}{{else with .Y}}{{end}}", "", "template: t.yaml:1: unexpected <with> in else"},
    {"{{.Org -}}  x  {{- .Org}}", "acmexacme", ""},
    {"{{-3}} {{- 3}}", "-33", ""},
    {"{{3 -}}", "3", ""},
    {"{{/* unclosed", "", "template: t.yaml:1: unclosed comment"},
    {"{{/* a */ .X}}", "", "template: t.yaml:1: comment ends before closing delimiter"},
    {"{{.X", "", "template: t.yaml:1: unclosed action"},
    {"{{(.X}}", "", "template: t.yaml:1: unclosed left paren"},
    {"{{ .X ) }}", "", "template: t.yaml:1: unexpected \")\" in command"},
    {"{{@}}", "", "template: t.yaml:1: unexpected \"@\" in command"},
    {"{{.X!}}", "", "template: t.yaml:1: bad character U+0021 '!'"},
    {"{{\"\\q\"}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{if .B}}\n\n{{.X", "", "template: t.yaml:3: unclosed action"},
    {"{{range $a, $b, $c := .}}{{end}}", "", "template: t.yaml:1: too many declarations in range"},
    {"{{with $a, $b := .}}{{end}}", "", "template: t.yaml:1: too many declarations in with"},
    {"{{true.X}}", "", "template: t.yaml:1: unexpected . after term \"true\""},
    {"{{.X | \"s\"}}", "", "template: t.yaml:1: non executable command in pipeline stage 2"},
    {"{{}}", "", "template: t.yaml:1: missing value for command"},
    {"{{range .}}x", "", "template: t.yaml:1: unexpected EOF"},
    {"{{define \"a\" 1}}{{end}}", "", "template: t.yaml:1: unexpected \"1\" in define clause"},
    {"{{if 1}}{{else}}{{else if 2}}{{end}}", "", "template: t.yaml:1: expected end; found {{else}}"},
    {"{{- .Org}}", "acme", ""},
    {"{{.Org -}}", "acme", ""},
    {"{{-.Org}}", "", "template: t.yaml:1: bad number syntax: \"-.O\""},
    {"{{.Org-}}", "", "template: t.yaml:1: bad character U+002D '-'"},
    {"a {{- /* x */}} b", "a b", ""},
    {"a {{/* x */ -}} b", "a b", ""},
    {"a {{- /* x */ -}} \n\\t b", "a\\t b", ""},
    {"{{/*x*/}}", "", ""},
    {"{{ /* x */ }}", "", "template: t.yaml:1: unexpected \"/\" in command"},
    {"{{/* x */ }}", "", "template: t.yaml:1: comment ends before closing delimiter"},
    {"{{- /* a */}}\n{{/* b */ -}}\nc", "\nc", ""},
    {"x\n{{- \"\n\" -}}\ny", "", "template: t.yaml:2: unterminated quoted string"},
    {"{{\"a\"}}{{- \"b\" -}}{{\"c\"}}", "abc", ""},
    {"{{println}}{{println \"a\"}}{{println 1 2}}", "\na\n1 2\n", ""},
    {"{{1e3}} {{1.0}} {{-1.5e-10}} {{.5}} {{5.}} {{0x1.8p1}} {{1_0.5}} {{0.1}} {{100000000000000000000.0}}",
     "1000 1 -1.5e-10 0.5 5 3 10.5 0.1 1e+20", ""},
    {"{{9223372036854775807}} {{-9223372036854775808}}", "9223372036854775807 -9223372036854775808", ""},
    {"{{9223372036854775808}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <9223372036854775808>: 9223372036854775808 overflows "
     "int"},
    {"{{18446744073709551616}}", "", "template: t.yaml:1: integer overflow: \"18446744073709551616\""},
    {"{{1e400}}", "", "template: t.yaml:1: illegal number syntax: \"1e400\""},
    {"{{0b}}", "", "template: t.yaml:1: illegal number syntax: \"0b\""},
    {"{{0o8}}", "", "template: t.yaml:1: bad number syntax: \"0o8\""},
    {"{{1__0}}", "", "template: t.yaml:1: illegal number syntax: \"1__0\""},
    {"{{_1}}", "", "template: t.yaml:1: function \"_1\" not defined"},
    {"{{+5}} {{-0x10}} {{+0b1}} {{07}} {{0_7}}", "5 -16 1 7 7", ""},
    {"{{'\\x41'}} {{'\\u00e9'}} {{'\\101'}} {{'\\\\'}} {{'\"'}}", "65 233 65 92 34", ""},
    {"{{'\\400'}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{''}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{'}}", "", "template: t.yaml:1: unterminated character constant"},
    {"{{\"\\x\"}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{\"\\uD800\"}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{\"\\U00110000\"}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{\"a\\'b\"}}", "", "template: t.yaml:1: invalid syntax"},
    {"{{`a\nb`}}", "a\nb", ""},
    {"{{\"\\a\\b\\f\\v\" | printf \"%q\"}}", "\"\\a\\b\\f\\v\"", ""},
    {"{{2i}} {{-2i}} {{0i}} {{1.5+0i}} {{1e2i}}", "(0+2i) (0-2i) (0+0i) (1.5+0i) (0+100i)", ""},
    {"{{add 1 2.0}}", "3", ""},
    {"{{add 1 1.5}}", "", "template: t.yaml:1:8: executing \"t.yaml\" at <1.5>: expected integer; found 1.5"},
    {"{{add 1 'a'}}", "98", ""},
    {"{{add 1 true}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <true>: expected integer; found true"},
    {"{{.Org}", "", "template: t.yaml:1: bad character U+007D '}'"},
    {"{{.Org}x}}", "", "template: t.yaml:1: bad character U+007D '}'"},
    {"{{$.Org}\n}}", "", "template: t.yaml:1: bad character U+007D '}'"},
    {"{{1}", "", "template: t.yaml:1: unexpected \"}\" in operand"},
};

// Neighbouring rows pin down boundaries that a parser change can easily move. A minus directly
// before a digit belongs to the number, while a minus followed by a space trims, so "{{-3}} {{-
// 3}}" prints -3, drops the space between the actions and prints 3, giving -33. Large integers
// fail at two different stages: 9223372036854775808 is 2^63, which parses and then overflows int
// during execution, whereas 18446744073709551616 is 2^64 and is rejected while parsing. Defining
// "a" twice is an error when both bodies have content, but a second body of one space leaves the
// first in place, hence the output x.
TEST(ParserTest, MatchesReferenceBehaviour) {
  testing::ExpectReferenceBehaviour(kCases);
}

}  // namespace
}  // namespace text_template

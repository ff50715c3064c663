/*
 * Runs a table of small templates and compares each with the behaviour recorded beside it. A row
 * holds the template text, the expected output and the expected error, where an empty error means
 * that the run succeeds. Output and error are not exclusive: a template that fails in its second
 * action still expects the text of the first, as in the row that expects "v " and then an index
 * out of range. The rows pass as one array to the shared helper, so a new case needs a new row and
 * no new test function.
 */
#include <gtest/gtest.h>

#include <string>

#include "template/reference_cases.h"
#include "template/template.h"
#include "template/test_records.h"

namespace text_template {
namespace {

using testing::ReferenceCase;

// and/or/not, len, index, slice, comparisons, escapers, print and call.
const ReferenceCase kCases[] = {
    {"{{and .M.zz 1}}|{{eq .M.zz \"x\"}}|{{not .M.zz}}", "<no value>|false|true", ""},
    {"{{len .M.zz}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <len .M.zz>: error calling len: reflect: call of "
     "reflect.Value.Type on zero Value"},
    {"{{index .M.zz 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .M.zz 1>: error calling index: index of untyped "
     "nil"},
    {"{{lt 1 2}} {{le 2 2}} {{gt \"b\" \"a\"}} {{ge 1.5 2.5}} {{ne 1 2}} {{eq (index \"a\" 0) 97}} {{lt "
     "(index \"a\" 0) -1}}",
     "true true true false true true false", ""},
    {"{{eq 1 \"a\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq 1 \"a\">: error calling eq: incompatible types for "
     "comparison"},
    {"{{lt true false}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt true false>: error calling lt: invalid type for "
     "comparison"},
    {"{{eq .List .List}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .List .List>: error calling eq: non-comparable type "
     "[x y]: []string"},
    {"{{eq .Opt false}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .Opt false>: error calling eq: incompatible types "
     "for comparison"},
    {"{{eq .B true false}} {{eq 1 2 3 1}} {{eq}}", "true true ",
     "template: t.yaml:1:38: executing \"t.yaml\" at <eq>: wrong number of args for eq: want at least 1 got "
     "0"},
    {"{{eq 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq 1>: error calling eq: missing argument for "
     "comparison"},
    {"{{not 1 2}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <not>: wrong number of args for not: want 1 got 2"},
    {"{{and}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <and>: wrong number of args for and: want at least 1 got "
     "0"},
    {"{{len}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <len>: wrong number of args for len: want 1 got 0"},
    {"{{len .Envs}} {{len .M}} {{len \"h\xc3"
     "\xa9"
     "llo\"}} {{len 3}}",
     "2 2 6 ", "template: t.yaml:1:44: executing \"t.yaml\" at <len 3>: error calling len: len of type int"},
    {"{{len .NoImg}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <len .NoImg>: error calling len: len of nil pointer"},
    {"{{index .M \"k\"}} {{index .List 5}}", "v ",
     "template: t.yaml:1:19: executing \"t.yaml\" at <index .List 5>: error calling index: index out of "
     "range: 5"},
    {"{{index .List 2}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .List 2>: error calling index: reflect: slice "
     "index out of range"},
    {"{{index .M 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .M 1>: error calling index: value has type int; "
     "should be string"},
    {"{{index .Img \"x\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .Img \"x\">: error calling index: can't index "
     "item of type main.Image"},
    {"{{index . \"x\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index . \"x\">: error calling index: can't index item "
     "of type main.Config"},
    {"{{index .List -1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .List -1>: error calling index: index out of "
     "range: -1"},
    {"{{index .List \"a\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .List \"a\">: error calling index: cannot index "
     "slice/array with type string"},
    {"{{index .List nil}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .List nil>: error calling index: cannot index "
     "slice/array with nil"},
    {"{{slice .List 1}} {{slice \"abc\" 2 1}}", "[y] ",
     "template: t.yaml:1:20: executing \"t.yaml\" at <slice \"abc\" 2 1>: error calling slice: invalid slice "
     "index: 2 > 1"},
    {"{{slice \"abcdef\" 1 3}}{{index \"abc\" 1}} {{slice .List}} {{slice \"abc\" 1 2 3}}", "bc98 [x y] ",
     "template: t.yaml:1:58: executing \"t.yaml\" at <slice \"abc\" 1 2 3>: error calling slice: cannot "
     "3-index slice a string"},
    {"{{slice 3 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice 3 1>: error calling slice: can't slice item of "
     "type int"},
    {"{{slice .List 1 2 3 4}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .List 1 2 3 4>: error calling slice: too many "
     "slice indexes: 4"},
    {"{{html \"<a href='x'>&\\\"</a>\"}} {{js \"a'b\\\"c<d>=&\\\\\n \xc3"
     "\xa9"
     "\"}} {{urlquery \"a b&c=d/\xc3"
     "\xa9"
     "\"}} {{html 1 2}}",
     "", "template: t.yaml:1: unterminated quoted string"},
    {"{{println 1 \"a\" 2}}{{print \"a\" 1 2 \"b\"}}", "1 a 2\na1 2b", ""},
    {"{{print}}|{{println}}|{{printf \"\"}}", "|\n|", ""},
    {"{{print 1 2 \"a\" \"b\" 3 .List}} {{print nil}} {{print .M.none}} {{printf \"%v\" .NoImg}} {{printf "
     "\"%s\" .M.none}}",
     "1 2ab3 [x y] <nil> <nil> <nil> %!s(<nil>)", ""},
    {"{{call 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <call 1>: error calling call: non-function of type int"},
    {"{{call .M.zz}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <call .M.zz>: error calling call: call of nil"},
    {"{{.Org | eq \"acme\"}} {{.Org | or false}} {{.B | and 1}}", "true acme true", ""},
    {"{{printf \"%+v\" .Img}}", "&{URL:iu Tag:it}", ""},
    {"{{print .Envs.x}}", "",
     "template: t.yaml:1:13: executing \"t.yaml\" at <.Envs.x>: can't evaluate field x in type []main.Env"},
    {"{{.Org | len}}", "4", ""},
    {"{{len .Org | printf \"%05d\"}}", "00004", ""},
    {"{{not 0}} {{not \"\"}} {{not .List}} {{not .NoImg}} {{not .Img}} {{not nil}}",
     "true true false true false true", ""},
    {"{{and 1 2}} {{and 0 2}} {{or 0 \"\"}} {{or .NoImg .Img}} {{and .Img .NoImg}}", "2 0  {iu it} <nil>",
     ""},
    {"{{or (fail \"x\") 1}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <fail \"x\">: error calling fail: boom x"},
    {"{{or 1 (fail \"x\")}}", "1", ""},
    {"{{and 0 (fail \"x\")}}", "0", ""},
    {"{{eq .Org .Org}} {{eq .I32 -5}} {{eq .I64 1099511627776}} {{eq .F 2.5}} {{eq .B true}} {{eq \"a\" "
     "\"b\" \"a\"}}",
     "true true true true true true", ""},
    {"{{eq (index .Envs 0).Mode \"SIMPLE\"}}", "true", ""},
    {"{{eq .I32 .I64}}", "false", ""},
    {"{{eq .F 2}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .F 2>: error calling eq: incompatible types for "
     "comparison"},
    {"{{lt .I32 .I64}}", "true", ""},
    {"{{lt \"a\" 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt \"a\" 1>: error calling lt: incompatible types for "
     "comparison"},
    {"{{lt 1.5 2}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt 1.5 2>: error calling lt: incompatible types for "
     "comparison"},
    {"{{lt .Img .Img}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt .Img .Img>: error calling lt: invalid type for "
     "comparison"},
    {"{{eq .Img .Img}}", "true", ""},
    {"{{eq .NoImg .NoImg}}", "true", ""},
    {"{{eq .NoImg nil}}", "true", ""},
    {"{{eq nil nil}}", "true", ""},
    {"{{ne .Org}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <ne>: wrong number of args for ne: want 2 got 1"},
    {"{{lt 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt>: wrong number of args for lt: want 2 got 1"},
    {"{{le \"b\" \"a\"}} {{ge \"a\" \"a\"}} {{gt 2 1}}", "false true true", ""},
    {"{{slice .Org 1 2}}{{slice .Org 1}}{{slice .Org}}", "ccmeacme", ""},
    {"{{slice .List 0 1 2}}", "[x]", ""},
    {"{{slice .List 2 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .List 2 1>: error calling slice: invalid slice "
     "index: 2 > 1"},
    {"{{slice .List 1 5}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .List 1 5>: error calling slice: index out of "
     "range: 5"},
    {"{{slice .Org -1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .Org -1>: error calling slice: index out of "
     "range: -1"},
    {"{{slice .M 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .M 1>: error calling slice: can't slice item of "
     "type map[string]string"},
    {"{{slice .List \"a\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <slice .List \"a\">: error calling slice: cannot index "
     "slice/array with type string"},
    {"{{index .List 1.0}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .List 1.0>: error calling index: cannot index "
     "slice/array with type float64"},
    {"{{index (slice .List 1) 0}}", "y", ""},
    {"{{html .Org}} {{js .Org}} {{urlquery .Org \"x\"}} {{html}} {{print (index .Envs 0).Mode}} {{html "
     "(index .Envs 0).Mode}}",
     "acme acme acmex  SIMPLE SIMPLE", ""},
    {"{{js \"\\u2028 \\x01 \\x7f\"}}",
     "\\u2028 \\u0001 \x7f"
     "",
     ""},
    {"{{html \"\\x00\"}}",
     "\xef"
     "\xbf"
     "\xbd"
     "",
     ""},
    {"{{printf \"%s %s\" .Org}}", "acme %!s(MISSING)", ""},
    {"{{printf \"%v\" .Envs.x}}", "",
     "template: t.yaml:1:19: executing \"t.yaml\" at <.Envs.x>: can't evaluate field x in type []main.Env"},
    {"{{html nil}}|{{js .M.zz}}|{{urlquery .M.zz 1}}|{{html .Img}}|{{html .Opt 1}}|{{html .NoImg}}|{{js "
     "(index .Envs 0).Poll}}",
     "&lt;no value&gt;|\\u003Cno value\\u003E|%3Cno+value%3E1|{iu it}|false 1|&lt;nil&gt;|7", ""},
    {"{{js \"a\\u180eb\\u202fc\\u00e9\"}}", "a\\u180Eb\\u202Fc\u00e9", ""},
    {"{{js \"a\\xffb\"}}",
     "a\xff"
     "b",
     ""},
    {"{{eq .Component .Component}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .Component .Component>: error calling eq: "
     "non-comparable type {comp %!s(int=3) {u t} map[a:1 b:2]}: main.Component"},
    {"{{eq .Component .List}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .Component .List>: error calling eq: non-comparable "
     "types {comp %!s(int=3) {u t} map[a:1 b:2]}: main.Component, []string: [x y]"},
    {"{{eq .List .Component}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <eq .List .Component>: error calling eq: non-comparable "
     "types [x y]: []string, main.Component: {comp 3 {u t} map[a:1 b:2]}"},
    {"{{.M.zz | lt 1}}", "",
     "template: t.yaml:1:10: executing \"t.yaml\" at <lt 1>: error calling lt: invalid type for comparison"},
    {"{{.M.zz | eq 1}} {{.M.zz | not}} {{.M.zz | and 1}} {{.M.zz | or 0}} {{and 1 .M.zz | eq .M.zz}}",
     "false true <no value> <no value> true", ""},
    {"{{.M.zz | index .M}}", "",
     "template: t.yaml:1:10: executing \"t.yaml\" at <index .M>: error calling index: value is nil; should "
     "be of type string"},
    {"{{.M.zz | call}}", "",
     "template: t.yaml:1:10: executing \"t.yaml\" at <call>: error calling call: call of nil"},
    {"{{lt 1 (and 1 .M.zz)}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <lt 1 (and 1 .M.zz)>: error calling lt: invalid type for "
     "comparison"},
    {"{{$x := .M.zz}}{{$x | len}}", "",
     "template: t.yaml:1:22: executing \"t.yaml\" at <len>: error calling len: reflect: call of "
     "reflect.Value.Type on zero Value"},
};

// The column in an expected error is a byte offset from the start of the line, counted from zero.
// In {{index .M "k"}} {{index .List 5}} the first action takes 16 bytes, the space is at offset 16
// and the braces at 17 and 18, so the second index stands at 1:19. A two-byte character counts
// twice, both in these columns and in the result of len. The text in angle brackets depends on the
// stage: a wrong argument count names the function alone, as in <eq>, while a failure inside the
// built-in shows the whole command, as in <eq 1>.
TEST(BuiltinsTest, MatchesReferenceBehaviour) {
  // Rows are C++ literals, so a hex escape must end its literal when a hex digit follows: "a\xff"
  // "b" is split because \xffb would be read as one escape. Several rows pin evaluation order as
  // well as results: {{or 1 (fail "x")}} expects 1 and no error because the failing argument is
  // not reached, while {{or (fail "x") 1}} expects the failure. Rows with a pipe, such as {{.Org |
  // eq "acme"}}, check that the piped value arrives as the last argument.
  testing::ExpectReferenceBehaviour(kCases);
}

}  // namespace
}  // namespace text_template

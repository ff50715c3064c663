/*
 * Drives the template engine through its public interface: texts go through Template::Parse, the
 * result is run with Execute, and both the output and the error message are compared with fixed
 * strings. Behaviour that fits in one line is kept as rows of template text, expected output and
 * expected error, which ExpectReferenceBehaviour runs. The separate tests cover what a row cannot
 * express, such as a caller's buffer, a list of mixed record types, record lifetime, exceptions
 * and depth limits. Messages are compared down to line and column, so a change in wording or in
 * the reported node shows up here.
 */
#include "template/exec.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "template/reference_cases.h"
#include "template/template.h"
#include "template/test_records.h"

namespace text_template {
namespace {

using testing::ReferenceCase;

// Fields, embedded records, optional values, maps, control structures, variables, named templates, functions.
const ReferenceCase kCases[] = {
    {"{{.Name}} {{.Component.Image.URL}} {{.M.zz}} {{.Opt}} {{.Img}} {{.NoImg}}",
     "comp u <no value> false {iu it} <nil>", ""},
    {"{{.Component}} {{.EnvVars}} {{.ReplicaCount}} {{.I32}} {{.I64}}",
     "{comp 3 {u t} map[a:1 b:2]} map[a:1 b:2] 3 -5 1099511627776", ""},
    {"  a  {{- .Org -}}  b  {{- /* c */ -}}  c {{/* x */}} d", "  aacmebc  d", ""},
    {"{{.Foo.Bar}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <.Foo.Bar>: can't evaluate field Foo in type "
     "*main.Config"},
    {"{{.Img.Nope}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <.Img.Nope>: can't evaluate field Nope in type "
     "*main.Image"},
    {"{{.NoImg.URL}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <.NoImg.URL>: nil pointer evaluating *main.Image.URL"},
    {"{{.NoImg.Nope}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <.NoImg.Nope>: can't evaluate field Nope in type "
     "*main.Image"},
    {"a\n {{.Name.X}}", "a\n ",
     "template: t.yaml:2:8: executing \"t.yaml\" at <.Name.X>: can't evaluate field X in type string"},
    {"{{.Org.Foo}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <.Org.Foo>: can't evaluate field Foo in type string"},
    {"{{.B 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <.B>: B has arguments but cannot be invoked as function"},
    {"{{.M.k 1}}", "",
     "template: t.yaml:1:4: executing \"t.yaml\" at <.M.k>: k is not a method but has arguments"},
    {"{{.M.k.X}}", "",
     "template: t.yaml:1:4: executing \"t.yaml\" at <.M.k.X>: can't evaluate field X in type string"},
    {"{{.Envs.Name}}", "",
     "template: t.yaml:1:7: executing \"t.yaml\" at <.Envs.Name>: can't evaluate field Name in type "
     "[]main.Env"},
    {"{{(.Img).URL}} {{(.NoImg).URL}}", "iu ",
     "template: t.yaml:1:18: executing \"t.yaml\" at <.NoImg>: nil pointer evaluating *main.Image.URL"},
    {"{{(index .Envs 0).Proxy.URL}} {{(index .Envs 1).Proxy.URL}}", "pu ",
     "template: t.yaml:1:45: executing \"t.yaml\" at <1>: nil pointer evaluating *main.Image.URL"},
    {"{{(index .Envs 1).Proxy}} {{(index .Envs 0).Poll}} {{(index .Envs 1).Poll}} {{(index .Envs 0).Flag}}",
     "<nil> 7 <nil> false", ""},
    {"{{$e := index .Envs 0}}{{$e.Mode}} {{$e.Proxy.Tag}}", "SIMPLE pt", ""},
    {"{{$.Org}}{{$.Component.Name}}", "acmecomp", ""},
    {"{{$x := 1}}{{$x = 2}}{{$x}}", "2", ""},
    {"{{ $x := 1 }}{{ $x | printf \"%d\" }}{{ $x.Y }}", "1",
     "template: t.yaml:1:40: executing \"t.yaml\" at <$x.Y>: can't evaluate field Y in type int"},
    {"{{with $x := .Org}}{{$x}}{{.}}{{end}}{{with .M.none}}a{{else}}b{{end}}", "acmeacmeb", ""},
    {"{{with .Opt}}[{{.}}]{{end}}{{if .NoImg}}y{{else}}n{{end}}", "[false]n", ""},
    {"{{if and .B (not .Opt)}}yes{{end}} {{or 0 \"\" .Org}} {{and 1 0 .X}}", " acme 0", ""},
    {"{{if eq .Org \"x\" \"acme\"}}Y{{else if .B}}B{{else}}N{{end}}", "Y", ""},
    {"{{if 0}}a{{else if \"\"}}b{{else if .List}}c{{end}}", "c", ""},
    {"{{range $i, $e := .Envs}}{{$i}}{{$e.Name}}{{end}}{{range .M}}{{.}}{{end}}{{range $k, $v := "
     ".M}}{{$k}}{{$v}}{{end}}",
     "0dev1testbvabkv", ""},
    {"{{range .Envs}}{{if eq .Name \"dev\"}}{{continue}}{{end}}{{.Name}}{{break}}{{end}}{{range "
     ".List}}{{.}}{{else}}empty{{end}}{{range .M.none}}x{{else}}none{{end}}",
     "testxynone", ""},
    // A continue in the else branch of an inner range belongs to the outer range; a break ends the inner.
    {"{{range .Envs}}<{{range $.M.none}}x{{else}}e{{continue}}E{{end}}{{.Name}}>{{end}}", "<e<e", ""},
    {"{{range .Envs}}<{{range $.M.none}}x{{else}}e{{break}}E{{end}}{{.Name}}>{{end}}", "<edev><etest>", ""},
    // A map grown inside its own range shows the new keys only afterwards.
    {"{{$m := mkmap}}{{$_ := setm $m \"b\"}}{{range $k, $v := $m}}{{$k}}{{setm $m \"a\"}}{{setm $m "
     "\"c\"}};{{end}}{{$m}}",
     "btruetrue;map[a:true b:true c:true]", ""},
    {"{{range $i, $e := .List}}{{$i}}={{$e}};{{end}}{{$x := 0}}{{range .List}}{{$x = .}}{{end}}{{$x}}",
     "0=x;1=y;y", ""},
    {"{{range 5}}x{{end}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <5>: range can't iterate over 5"},
    {"{{range .Org}}x{{end}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <.Org>: range can't iterate over acme"},
    {"{{define \"x\"}}[{{.}}]{{end}}{{template \"x\" .Org}}{{template \"x\"}}{{block \"b\" .List}}{{range "
     ".}}<{{.}}>{{end}}{{end}}",
     "[acme][<no value>]<x><y>", ""},
    {"{{define \"r\"}}{{if .}}{{template \"r\" slice . 1}}{{.}}{{end}}{{end}}{{template \"r\" \"abc\"}}",
     "cbcabc", ""},
    {"{{template \"x\"}}", "",
     "template: t.yaml:1:11: executing \"t.yaml\" at <{{template \"x\"}}>: template \"x\" not defined"},
    {"{{.Name | printf \"%s-%s\" \"a\"}}", "a-comp", ""},
    {"{{1.5}} {{1e6}} {{0x10}} {{0o17}} {{0b101}} {{1_000}} {{'a'}} {{1i}} {{1+2i}} {{-0}} {{.F}} {{0x1p-2}} "
     "{{017}}",
     "1.5 1e+06 16 15 5 1000 97 (0+1i) (1+2i) 0 2.5 0.25 15", ""},
    {"{{\"\\x41\\u00e9\\101\\t\" | printf \"%q\"}} {{`raw\n`}} {{'\n'}} {{'\\''}} {{'\xc3"
     "\xa9"
     "'}}",
     "", "template: t.yaml:2: unterminated character constant"},
    {"{{nil}}", "", "template: t.yaml:1:2: executing \"t.yaml\" at <nil>: nil is not a command"},
    {"{{1 2}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <1>: can't give argument to non-function 1"},
    {"{{$x}}", "", "template: t.yaml:1: undefined variable \"$x\""},
    {"{{add 1 \"x\"}}", "",
     "template: t.yaml:1:8: executing \"t.yaml\" at <\"x\">: expected integer; found \"x\""},
    {"{{add 1}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <add>: wrong number of args for add: want 2 got 1"},
    {"{{add .I64 1}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <.I64>: wrong type for value; expected int; got int64"},
    {"{{up .Envs}}", "",
     "template: t.yaml:1:5: executing \"t.yaml\" at <.Envs>: wrong type for value; expected string; got "
     "[]main.Env"},
    {"{{p2b true}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <true>: can't handle true for arg of type *bool"},
    {"{{(index .Envs 0).Mode | up}}", "",
     "template: t.yaml:1:25: executing \"t.yaml\" at <up>: wrong type for value; expected string; got "
     "main.TLSMode"},
    {"{{up (index .Envs 0).Mode}}", "",
     "template: t.yaml:1:18: executing \"t.yaml\" at <0>: wrong type for value; expected string; got "
     "main.TLSMode"},
    {"{{fail \"x\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <fail \"x\">: error calling fail: boom x"},
    {"{{1 | up}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <up>: wrong type for value; expected string; got int"},
    {"{{p2b .Opt}} {{p2b (index .Envs 1).Flag}} {{p2b nil}} {{p2b .B}}", "false true false true", ""},
    {"{{i64 .I64}} {{i64 5}} {{i64 .I32}}", "1099511627776 5 ",
     "template: t.yaml:1:29: executing \"t.yaml\" at <.I32>: wrong type for value; expected int64; got "
     "int32"},
    {"{{$m := mkmap}}{{setm $m \"a\"}}{{index $m \"a\"}}{{index $m \"b\"}}{{$m}}{{len $m}}",
     "truetruefalsemap[a:true]1", ""},
    {"{{\"x\" | printf}}", "x", ""},
    {"{{ (1) }} {{ (.Org) }} {{ (\"s\").X }}", "1 acme ",
     "template: t.yaml:1:27: executing \"t.yaml\" at <\"s\">: can't evaluate field X in type string"},
    {"{{.Org}}{{\"}}\"}}{{\"{{\"}}", "acme}}{{", ""},
    {"{{ .Org }}{{\t.Org\t}}{{\n.Org\n}}", "acmeacmeacme", ""},
    {"{{.Org|printf \"%s\"|up}}", "ACME", ""},
    {"{{.Org | printf \"%s\" | up | printf \"%q\"}}", "\"ACME\"", ""},
    {"{{(.Org)}} {{(printf \"%s\" .Org | up)}} {{((1))}}", "acme ACME 1", ""},
    {"{{(index .Envs 0).Proxy}}", "{pu pt}", ""},
    {"{{with (index .Envs 0)}}{{.Name}} {{$.Org}}{{end}}", "dev acme", ""},
    {"{{range .Envs}}{{with .Proxy}}{{.URL}}{{else}}none{{end}};{{end}}", "pu;none;", ""},
    {"{{range $e := .Envs}}{{$e.Name}}{{end}}", "devtest", ""},
    {"{{range $i, $e := .M}}{{$i}}{{$e}}{{end}}", "abkv", ""},
    {"{{range .Envs}}{{range $.List}}{{.}}{{end}}{{end}}", "xyxy", ""},
    {"{{$x := \"a\"}}{{range .List}}{{$x = printf \"%s%s\" $x .}}{{end}}{{$x}}", "axy", ""},
    {"{{$x := \"a\"}}{{if true}}{{$x := \"b\"}}{{$x}}{{end}}{{$x}}", "ba", ""},
    {"{{$x := \"a\"}}{{with $x := \"b\"}}{{$x}}{{end}}{{$x}}", "ba", ""},
    {"{{define \"t\"}}{{$}}{{.}}{{end}}{{template \"t\" \"v\"}}", "vv", ""},
    {"{{define \"t\"}}{{$x}}{{end}}{{$x := 1}}{{template \"t\"}}", "",
     "template: t.yaml:1: undefined variable \"$x\""},
    {"{{block \"name\" .Org}}[{{.}}]{{end}} {{template \"name\" \"z\"}}", "[acme] [z]", ""},
    {"{{define \"a\"}}A{{template \"b\"}}{{end}}{{define \"b\"}}B{{end}}{{template \"a\"}}", "AB", ""},
    {"{{define \"t.yaml\"}}override{{end}}", "override", ""},
    {"{{define \"t.yaml\"}}override{{end}}body", "",
     "template: t.yaml:1: template: multiple definition of template \"t.yaml\""},
    {"{{if .B}}a{{else}}b{{end}}{{if not .B}}a{{else if .Org}}c{{else}}d{{end}}", "ac", ""},
    {"{{if .M.zz}}a{{else}}b{{end}} {{if .List}}l{{end}} {{if .M}}m{{end}} {{if .Img}}i{{end}} {{if "
     ".Component}}c{{end}} {{if 0.0}}f{{end}} {{if 0i}}c{{end}}",
     "b l m i c  ", ""},
    {"{{.Envs.x}}", "",
     "template: t.yaml:1:7: executing \"t.yaml\" at <.Envs.x>: can't evaluate field x in type []main.Env"},
    {"{{index .Envs 0 \"x\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .Envs 0 \"x\">: error calling index: can't index "
     "item of type main.Env"},
    {"{{index .M \"k\" 0}}", "118", ""},
    {"{{index .M \"k\" 5}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <index .M \"k\" 5>: error calling index: index out of "
     "range: 5"},
    {"{{.Img.URL}} {{.Component.Image}} {{.Image.URL}}", "iu {u t} u", ""},
    {"{{add 1 nil}}", "", "template: t.yaml:1:8: executing \"t.yaml\" at <nil>: cannot assign nil to int"},
    {"{{add 1 .M.zz}}", "",
     "template: t.yaml:1:10: executing \"t.yaml\" at <.M.zz>: invalid value; expected int"},
    {"{{add 1 (index .M \"k\")}}", "",
     "template: t.yaml:1:18: executing \"t.yaml\" at <\"k\">: wrong type for value; expected int; got "
     "string"},
    {"{{up 1}}", "", "template: t.yaml:1:5: executing \"t.yaml\" at <1>: expected string; found 1"},
    {"{{up nil}}", "", "template: t.yaml:1:5: executing \"t.yaml\" at <nil>: cannot assign nil to string"},
    {"{{up .M.zz}}", "",
     "template: t.yaml:1:7: executing \"t.yaml\" at <.M.zz>: invalid value; expected string"},
    {"{{up .Opt}}", "",
     "template: t.yaml:1:5: executing \"t.yaml\" at <.Opt>: wrong type for value; expected string; got "
     "*bool"},
    {"{{up .Img}}", "",
     "template: t.yaml:1:5: executing \"t.yaml\" at <.Img>: wrong type for value; expected string; got "
     "*main.Image"},
    {"{{p2b 1}}", "",
     "template: t.yaml:1:6: executing \"t.yaml\" at <1>: can't handle 1 for arg of type *bool"},
    {"{{p2b .M.zz}}", "false", ""},
    {"{{i64 1.0}}", "1", ""},
    {"{{i64 9223372036854775807}}", "9223372036854775807", ""},
    {"{{setm nil \"a\"}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <setm nil \"a\">: error calling setm: assignment to "
     "entry in nil map"},
    {"{{setm .M \"a\"}}", "",
     "template: t.yaml:1:7: executing \"t.yaml\" at <.M>: wrong type for value; expected map[string]bool; "
     "got map[string]string"},
    {"{{$m := mkmap}}{{range $k, $v := $m}}{{$k}}{{end}}{{setm $m \"b\"}}{{setm $m \"a\"}}{{range $k, $v := "
     "$m}}{{$k}}={{$v}};{{end}}{{$m.a}}{{$m.zz}}",
     "truetruea=true;b=true;true<no value>", ""},
    {"{{fail \"x\" | up}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <fail \"x\">: error calling fail: boom x"},
    {"{{up \"x\" | fail}}", "",
     "template: t.yaml:1:11: executing \"t.yaml\" at <fail>: error calling fail: boom X"},
    {"{{.Org | fail}}", "",
     "template: t.yaml:1:9: executing \"t.yaml\" at <fail>: error calling fail: boom acme"},
    {"{{call .Org}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <call .Org>: error calling call: non-function of type "
     "string"},
    {"{{call nil}}", "",
     "template: t.yaml:1:2: executing \"t.yaml\" at <call nil>: error calling call: call of nil"},
    {"{{call fail \"x\"}}", "",
     "template: t.yaml:1:7: executing \"t.yaml\" at <fail>: wrong number of args for fail: want 1 got 0"},
    {"{{$.M.k}}{{$.List}}", "v[x y]", ""},
    {"{{$x := .List}}{{index $x 1}}{{$x.foo}}", "y",
     "template: t.yaml:1:33: executing \"t.yaml\" at <$x.foo>: can't evaluate field foo in type []string"},
    {"{{range $i, $x := .NoImg}}{{end}}", "",
     "template: t.yaml:1:18: executing \"t.yaml\" at <.NoImg>: range can't iterate over <nil>"},
    {"{{range (index .Envs 1).Proxy}}{{end}}", "",
     "template: t.yaml:1:21: executing \"t.yaml\" at <1>: range can't iterate over <nil>"},
    {"{{range $x := .NoImg | print}}{{$x}}{{end}}", "",
     "template: t.yaml:1:23: executing \"t.yaml\" at <print>: range can't iterate over <nil>"},
};

TEST(ExecTest, MatchesReferenceBehaviour) {
  // Some rows fix an order that is easy to break. The template "r" called with "abc" calls itself
  // with slice . 1 before it prints dot, so the values go abc, bc, c and then the empty string,
  // which is false and stops it; printing happens on the way back and gives c, bc, abc, joined as
  // "cbcabc". Map ranges are expected in key order, whatever the insertion order: setm adds b
  // before a, yet the range prints a=true;b=true.
  testing::ExpectReferenceBehaviour(kCases);
}

// Execute adds to the string it is given and does not clear it. The same parsed template is run
// twice with different data, so this also shows that one run leaves nothing behind that changes
// the next.
TEST(ExecTest, AppendsToTheCallersBuffer) {
  FuncMap funcs;
  auto parsed = Template::Parse("a", "{{.}}-", funcs);
  ASSERT_TRUE(parsed.ok());
  std::string out = "head:";
  ASSERT_TRUE(parsed->Execute(out, Value::String("x")).ok());
  ASSERT_TRUE(parsed->Execute(out, Value::String("y")).ok());
  // "head:" was there before, the first run adds "x-" and the second "y-".
  EXPECT_EQ(out, "head:x-y-");
}

// The single .Name node is resolved against ComponentType for the first element and against
// EnvType for the second, within one execution.
TEST(ExecTest, FieldLookupFollowsTheRecordTypeAtEachNode) {
  // The same node sees two record types in turn; the cached lookup must not
  // leak from one to the other.
  FuncMap funcs;
  // Must outlive the execution, because the list below hands out records that point into it.
  testing::Config config = testing::SampleConfig();
  auto parsed = Template::Parse("a", "{{range .}}{{.Name}};{{end}}", funcs);
  ASSERT_TRUE(parsed.ok());
  // A list whose elements differ in record type, which a std::vector of one record type could not
  // provide. It ignores the data pointer passed to its methods and reads through its own config
  // member instead.
  struct Mixed final : ListType {
    // Not owned and not initialised here, so it has to be set before At is called.
    const testing::Config* config;
    std::string_view TypeName() const override { return "[]interface {}"; }
    size_t Size(const void*) const override { return 2; }
    // Index 0 gives the component and every other index gives the second environment. Size returns
    // 2, so a range asks for 0 and 1.
    Value At(const void*, size_t i) const override {
      if (i == 0) return Value::Record(&testing::ComponentType(), &config->component);
      return Value::Record(&testing::EnvType(), &config->envs[1]);
    }
  } mixed;
  // Has to come before Execute, since At follows this pointer.
  mixed.config = &config;
  std::string out;
  // The second argument is the list's data pointer. Mixed never reads it, as the parameters are
  // unnamed in its overrides.
  ASSERT_TRUE(parsed->Execute(out, Value::List(&mixed, &config)).ok());
  EXPECT_EQ(out, "comp;test;");
}

// Endless recursion has to end with a Status error before the native stack runs out. Each text
// reaches the limit with a different mix of template calls and control structures, because both
// count towards kMaxExecDepth.
TEST(ExecTest, DeepTemplateRecursionIsAnErrorNotACrash) {
  FuncMap funcs;
  std::string nested_ifs;
  std::string ends;
  // 250 levels are few enough for the parser to accept but make each round of recursion expensive.
  // One round costs 250 ifs and one template call, 251 levels, so about four rounds pass the limit
  // of 1000. Were only template calls counted, 1000 rounds would stack some 250,000 nested ifs.
  for (int i = 0; i < 250; ++i) {
    nested_ifs += "{{if 1}}";
    ends += "{{end}}";
  }
  // The first text recurses through calls alone, the second through the 250 ifs, the third through
  // range and with, about three levels a round. The third passes $ and not dot: inside the with,
  // dot is the string "a", which range cannot iterate over, so the recursion would stop with a
  // different error. $ is the list the template was called with, so each round can range again.
  const std::string texts[] = {
      R"({{define "r"}}{{template "r" .}}{{end}}{{template "r" 1}})",
      R"({{define "r"}})" + nested_ifs + R"({{template "r" .}})" + ends + R"({{end}}{{template "r" 1}})",
      R"({{define "r"}}{{range .}}{{with .}}{{template "r" $}}{{end}}{{end}}{{end}}{{template "r" .}})",
  };
  // The third text needs one element that is not empty. An empty list would skip the range body
  // and an empty string would skip the with body, and in both cases the execution would succeed
  // without recursing. The other two texts start from the constant 1 and ignore this data.
  std::vector<std::string> list{"a"};
  for (const std::string& text : texts) {
    auto parsed = Template::Parse("a", text, funcs);
    // Parsing has to succeed, since a template that calls itself is valid and the recursion shows
    // only during execution.
    ASSERT_TRUE(parsed.ok()) << parsed.error().message();
    std::string out;
    Status status = parsed->Execute(out, Value::List(StringListType(), &list));
    // Stops the test before status.error() is read, which makes sense only for a failed status.
    ASSERT_FALSE(status.ok());
    // Built from the constant so that the test follows a changed limit.
    const std::string limit = "exceeded maximum template depth (" + std::to_string(kMaxExecDepth) + ")";
    // Searches for the part about the limit instead of comparing the whole message, because the
    // position and node text around it depend on the template.
    EXPECT_NE(status.error().message().find(limit), std::string::npos) << status.error().message();
  }
}

// Covers ownership of records that have no home outside the execution, unlike the sample
// configuration, which the caller keeps alive.
TEST(ExecTest, RecordsMadeByFunctionsOutliveTheCall) {
  // Like a certificate record: made by a function, kept in a variable, its
  // fields (and a nested record's fields) read later.
  struct Info {
    std::string key;
  };
  struct Cert {
    std::string key;
    std::string cert;
    Info info;
  };
  // Static, so its address stays valid for values that refer to it, and so the captureless lambda
  // in kCertType can name it.
  static const testing::TableRecordType<Info> kInfoType(
      "tmpl.SSLInfo", {{"Key", false, [](const Info& i) { return Value::String(i.key); }}});
  // Templates see the names in this table, not the C++ members: SSLInfo reads the member info.
  // That getter passes only the address of info inside the Cert, so the nested record can be read
  // only as long as the whole Cert is alive.
  static const testing::TableRecordType<Cert> kCertType(
      "tmpl.CAAndCertInfo",
      {{"Key", false, [](const Cert& c) { return Value::String(c.key); }},
       {"Cert", false, [](const Cert& c) { return Value::String(c.cert); }},
       {"SSLInfo", false, [](const Cert& c) { return Value::Record(&kInfoType, &c.info); }}});
  FuncMap funcs;
  funcs.Add("cert", MakeFunction([]() -> Result<Value> {
              // The key is 1 + 40 = 41 characters, which is the number len prints at the end. That
              // is longer than the inline buffer of the usual std::string implementations, so the
              // text lies on the heap and a memory checker can notice a read after the record is
              // freed.
              auto cert = std::make_shared<Cert>(Cert{"k" + std::string(40, 'x'), "c", Info{"inner"}});
              // The lambda's shared_ptr ends with the call, so from here on the record lives only
              // through the returned value and its copies.
              return Value::OwnedRecord(&kCertType, std::move(cert));
            }));
  // Both variables are set before anything is printed, so the reads happen well after the function
  // has returned. $i refers to the Info inside the Cert held by $c.
  auto parsed =
      Template::Parse("a", "{{$c := cert}}{{$i := $c.SSLInfo}}{{$c.Cert}} {{$i.Key}} {{len $c.Key}}", funcs);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message();
  std::string out;
  // The data can be an empty value because the text never uses dot.
  Status status = parsed->Execute(out, Value());
  ASSERT_TRUE(status.ok()) << status.error().message();
  EXPECT_EQ(out, "c inner 41");
}

// An exception from a registered function has to come back as a failed Status and must not pass
// through Execute to the caller.
TEST(ExecTest, ThrowingFunctionEndsTheExecutionLikeAnError) {
  FuncMap funcs;
  // The return type is spelled out because a lambda that only throws would otherwise be deduced to
  // return void.
  funcs.Add("boom", MakeFunction([]() -> std::string { throw std::runtime_error("bad"); }));
  auto parsed = Template::Parse("a", "x{{boom}}", funcs);
  ASSERT_TRUE(parsed.ok());
  std::string out;
  Status status = parsed->Execute(out, Value());
  ASSERT_FALSE(status.ok());
  // The exception's what() text, "bad", takes the place an ordinary function error would have
  // after "error calling boom". Column 3 is the b of boom, after x and the two braces.
  EXPECT_EQ(status.error().message(), "template: a:1:3: executing \"a\" at <boom>: error calling boom: bad");
  // Output written before the failing action stays in the buffer.
  EXPECT_EQ(out, "x");
}

// A constant written directly as an argument is converted if its value is whole: 1e3 and 'a' give
// 1000 + 97 = 1097. A value that already has a type must be an int, so .I32, .I64 and .F are
// refused. The piped 2.0 counts as such a value and arrives as float64, although sum 2.0 1 works.
TEST(ExecTest, IntParametersTakeGoIntAndWholeNumberConstantsOnly) {
  FuncMap funcs = testing::SampleFuncs();
  // The parameters are GoInt, the wrapper that stands for the template type int, and the result is
  // wrapped again so that it is an int for the template too.
  funcs.Add("sum", MakeFunction([](GoInt a, GoInt b) { return GoInt{a.value + b.value}; }));
  const testing::ReferenceCase cases[] = {
      {"{{sum 2.0 1}} {{sum 1e3 'a'}} {{sum 0x10 -1}}", "3 1097 15", ""},
      {"{{sum (index .Envs 0).Poll 1}}", "8", ""},
      {"{{sum .I32 1}}", "",
       "template: t.yaml:1:6: executing \"t.yaml\" at <.I32>: wrong type for value; expected int; got int32"},
      {"{{sum 1 .I64}}", "",
       "template: t.yaml:1:8: executing \"t.yaml\" at <.I64>: wrong type for value; expected int; got int64"},
      {"{{1 | sum (index .Org 0)}}", "",
       "template: t.yaml:1:22: executing \"t.yaml\" at <0>: wrong type for value; expected int; got uint8"},
      {"{{sum 2.5 1}}", "",
       "template: t.yaml:1:6: executing \"t.yaml\" at <2.5>: expected integer; found 2.5"},
      {"{{sum 1i 1}}", "", "template: t.yaml:1:6: executing \"t.yaml\" at <1i>: expected integer; found 1i"},
      {"{{sum \"1\" 1}}", "",
       "template: t.yaml:1:6: executing \"t.yaml\" at <\"1\">: expected integer; found \"1\""},
      {"{{sum .F 1}}", "",
       "template: t.yaml:1:6: executing \"t.yaml\" at <.F>: wrong type for value; expected int; got float64"},
      {"{{2.0 | sum 1}}", "",
       "template: t.yaml:1:12: executing \"t.yaml\" at <1>: wrong type for value; expected int; got float64"},
      {"{{sum .B 1}}", "",
       "template: t.yaml:1:6: executing \"t.yaml\" at <.B>: wrong type for value; expected int; got bool"},
      {"{{sum (index .Envs 1).Poll 1}}", "",
       "template: t.yaml:1:19: executing \"t.yaml\" at <1>: dereference of nil pointer of type int"},
      {"{{sum nil 1}}", "", "template: t.yaml:1:6: executing \"t.yaml\" at <nil>: cannot assign nil to int"},
      {"{{sum .M.zz 1}}", "",
       "template: t.yaml:1:8: executing \"t.yaml\" at <.M.zz>: invalid value; expected int"},
  };
  // The map is passed explicitly because sum exists only in this test. Optional values are
  // followed to what they hold: Poll of the first environment is 7, so adding 1 gives 8, while the
  // unset Poll of the second is an error.
  testing::ExpectReferenceBehaviour(cases, funcs);
}

// Here the parser itself has to refuse the text, so nothing is executed. Parentheses and control
// structures are tried separately and must give the same message.
TEST(ParserDepthTest, DeepNestingIsAnErrorNotACrash) {
  FuncMap funcs;
  // The parentheses are never closed. The expected message therefore also shows that the depth
  // check ends parsing before the missing ones are noticed.
  std::string parens(5000, '(');
  auto parsed = Template::Parse("a", "{{" + parens + "1", funcs);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(), "template: a:1: max expression depth exceeded");
  std::string ifs;
  // The ifs have no matching end either, so again the depth error has to come before the one for
  // an unexpected end of the text.
  for (int i = 0; i < 5000; ++i) ifs += "{{if 1}}";
  parsed = Template::Parse("a", ifs, funcs);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message(), "template: a:1: max expression depth exceeded");
}

}  // namespace
}  // namespace text_template

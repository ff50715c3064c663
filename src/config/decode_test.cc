/*
 * Checks YAML decoding into the configuration record by running small texts through DecodeConfig
 * and comparing the outcome as text. Two table-driven tests carry the bulk: one reads a single
 * value back out of the decoded record through a lambda, the other compares the whole error
 * message. Both check ok() before they touch the value or the error, since only one of the two
 * exists. The plain tests after them build large or deeply nested inputs in loops and check that
 * the limits on depth, aliasing and memory answer with their own messages, while ordinary input of
 * similar size still decodes.
 */
#include "config/decode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zorvan::config {
namespace {

// One successful decoding. The value is compared as text, so a single test body can serve string,
// integer, boolean and optional fields.
struct ValueCase {
  std::string yaml;
  // Picks what to compare out of the decoded record. A lambda using at() throws when the key is
  // missing, which gtest reports as a failure of that case.
  std::function<std::string(const Config&)> read;
  std::string expected;
};

// A plain int argument would be ambiguous between this overload and the bool one, because both
// need a conversion of the same rank. The hpaBehavior case therefore goes through std::to_string
// directly.
std::string Text(int64_t value) {
  return std::to_string(value);
}
std::string Text(bool value) {
  return value ? "true" : "false";
}
// Keeps an absent value apart from a present zero: an empty optional gives "absent", one holding
// false gives "false". The int64_t and bool overloads have to stay above this template, because
// those types bring in no namespace of their own and the call inside finds only what is declared
// before it.
template <typename T>
std::string Text(const std::optional<T>& value) {
  return value ? Text(*value) : "absent";
}
// Chosen over the template for optional strings, since a non-template function wins when both
// match equally well. The prefix makes a present but empty string visible: it reads "present:",
// not "absent" and not an empty text.
std::string Text(const std::optional<std::string>& value) {
  return value ? "present:" + *value : "absent";
}

// Adds nothing to the gtest base; it gives the suites below a common name and parameter type. Each
// instantiation contributes its own group of cases to the one test body, so group names must
// differ within this fixture.
class DecodeValueTest : public testing::TestWithParam<ValueCase> {};

// Calls DecodeConfig without a list for unknown keys, so cases with misspelled or foreign keys
// show that these are skipped even when nobody collects them.
TEST_P(DecodeValueTest, StoresTheValue) {
  const ValueCase& test = GetParam();
  Result<Config> config = DecodeConfig(test.yaml);
  // Has to be an ASSERT: the next line dereferences the result, which is valid only on success.
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(test.read(*config), test.expected) << test.yaml;
}

// Several cases work in pairs. A leading zero means octal, so 017 is 15, but 09 has no octal
// reading and gives 9, while the text field keeps 08 as written. Fractions are cut toward zero, so
// -2.9 gives -2 and not -3. An empty mapping makes httpProxy present, whereas a key with no value
// leaves it absent.
INSTANTIATE_TEST_SUITE_P(
    Scalars, DecodeValueTest,
    testing::Values(
        // Text fields keep any scalar as written.
        ValueCase{"logger: {enabled: true}", [](const Config& c) { return c.Logger.Enabled; }, "true"},
        ValueCase{"logger: {enabled: True}", [](const Config& c) { return c.Logger.Enabled; }, "True"},
        ValueCase{"revision: 08", [](const Config& c) { return c.Revision; }, "08"},
        ValueCase{"revision: 1.10", [](const Config& c) { return c.Revision; }, "1.10"},
        ValueCase{"revision: \"a: b\"", [](const Config& c) { return c.Revision; }, "a: b"},
        ValueCase{"revision: what?", [](const Config& c) { return c.Revision; }, "what?"},
        ValueCase{"logger: {envVars: {\"q?\": 'a?'}}",
                  [](const Config& c) { return c.Logger.EnvVars.at("q?"); }, "a?"},
        ValueCase{"revision: !!binary aGVsbG8=", [](const Config& c) { return c.Revision; }, "hello"},
        ValueCase{"cumora: {workloadIdentityEnabled: TRUE}",
                  [](const Config& c) { return c.Cumora.WorkloadIdentityEnabled; }, "TRUE"},
        // Integers in every form the reader resolves; decimals lose the fraction.
        ValueCase{"cassandra: {port: 0x1F}", [](const Config& c) { return Text(c.Cassandra.Port); }, "31"},
        ValueCase{"cassandra: {port: 0o17}", [](const Config& c) { return Text(c.Cassandra.Port); }, "15"},
        ValueCase{"cassandra: {port: 017}", [](const Config& c) { return Text(c.Cassandra.Port); }, "15"},
        ValueCase{"cassandra: {port: 0b101}", [](const Config& c) { return Text(c.Cassandra.Port); }, "5"},
        ValueCase{"cassandra: {port: 1_000}", [](const Config& c) { return Text(c.Cassandra.Port); }, "1000"},
        ValueCase{"cassandra: {port: -12}", [](const Config& c) { return Text(c.Cassandra.Port); }, "-12"},
        ValueCase{"cassandra: {port: 2.9}", [](const Config& c) { return Text(c.Cassandra.Port); }, "2"},
        ValueCase{"cassandra: {port: 09}", [](const Config& c) { return Text(c.Cassandra.Port); }, "9"},
        ValueCase{"cassandra: {port: 1e3}", [](const Config& c) { return Text(c.Cassandra.Port); }, "1000"},
        ValueCase{"cassandra: {port: -9223372036854775808.5}",
                  [](const Config& c) { return Text(c.Cassandra.Port); }, "-9223372036854775808"},
        ValueCase{"cassandra: {port: -2.9}", [](const Config& c) { return Text(c.Cassandra.Port); }, "-2"},
        ValueCase{"runtime: {hpaBehavior: {scaleUp: {pods: {value: -2147483648}}}}",
                  [](const Config& c) { return std::to_string(c.Runtime.HPABehavior.ScaleUp.Pods.Value); },
                  "-2147483648"},
        // Booleans take the extra spellings, even quoted.
        ValueCase{"cassandra: {hostNetwork: yes}",
                  [](const Config& c) { return Text(c.Cassandra.HostNetwork); }, "true"},
        ValueCase{"cassandra: {hostNetwork: \"ON\"}",
                  [](const Config& c) { return Text(c.Cassandra.HostNetwork); }, "true"},
        ValueCase{"cassandra: {hostNetwork: Y}",
                  [](const Config& c) { return Text(c.Cassandra.HostNetwork); }, "true"},
        ValueCase{"validateOrg: off", [](const Config& c) { return Text(c.ValidateOrg); }, "false"},
        ValueCase{"validateOrg: false", [](const Config& c) { return Text(c.ValidateOrg); }, "false"},
        // Null leaves the zero value; optional values are present when non-null.
        ValueCase{"validateOrg: ~", [](const Config& c) { return Text(c.ValidateOrg); }, "absent"},
        ValueCase{"validateOrg:", [](const Config& c) { return Text(c.ValidateOrg); }, "absent"},
        ValueCase{"cassandra: {port: null}", [](const Config& c) { return Text(c.Cassandra.Port); }, "0"},
        ValueCase{"httpProxy: {}", [](const Config& c) { return Text(c.HTTPProxy.has_value()); }, "true"},
        ValueCase{"httpProxy:", [](const Config& c) { return Text(c.HTTPProxy.has_value()); }, "false"},
        ValueCase{"logger: {storage: {storageclass: \"\"}}",
                  [](const Config& c) { return Text(c.Logger.Storage->Class); }, "present:"},
        ValueCase{"envs: [{name: a, pollInterval: 0}]",
                  [](const Config& c) { return Text(c.Environments[0].PollInterval); }, "0"}));

// Keys are matched with their case. "Namespace" is an unknown key beside "namespace", not a repeat
// of it, so the text decodes and gives "b". In the same way "storageClass" is skipped because the
// record's key is "storageclass"; the storage record itself still exists, which is why the lambda
// may follow the pointer and find the class absent. The value under an unknown key may have any
// shape.
INSTANTIATE_TEST_SUITE_P(
    Keys, DecodeValueTest,
    testing::Values(ValueCase{"Namespace: a\nnamespace: b", [](const Config& c) { return c.Namespace; }, "b"},
                    ValueCase{"logger: {storage: {storageClass: x}}",
                              [](const Config& c) { return Text(c.Logger.Storage->Class); }, "absent"},
                    ValueCase{"logger: {storage: {storageclass: x}}",
                              [](const Config& c) { return Text(c.Logger.Storage->Class); }, "present:x"},
                    ValueCase{"unknown: {deep: [1, {x: y}]}\norg: o", [](const Config& c) { return c.Org; },
                              "o"},
                    // Embedded records: their keys stand at the embedding level.
                    ValueCase{"runtime: {replicaCount: 4}",
                              [](const Config& c) { return Text(c.Runtime.ReplicaCount); }, "4"},
                    ValueCase{"kmsEncryptionKey: k", [](const Config& c) { return c.KMSEncryptionKey; }, "k"},
                    ValueCase{"cassandra: {restore: {snapshotTimestamp: t, schedule: s, name: n}}",
                              [](const Config& c) {
                                // Three different letters are joined in a fixed order, so a value
                                // landing in the wrong field changes the text. The expected "tsn"
                                // shows that all three keys are accepted side by side in the
                                // restore mapping.
                                return c.Cassandra.Restore.SnapshotTimestamp + c.Cassandra.Restore.Schedule +
                                       c.Cassandra.Restore.Name;
                              },
                              "tsn"},
                    ValueCase{"defaults: {org: {axHashSalt: s}, env: {cacheEncryptionKey: c}}",
                              [](const Config& c) {
                                // The keys "org" and "env" fill fields with longer names, so the
                                // match goes by the YAML key and not by the member name.
                                return c.Defaults.OrganizationDefaults.AXHashSalt +
                                       c.Defaults.EnvironmentDefaults.CacheEncryptionKey;
                              },
                              "sc"}));

// A null is treated differently by lists and text maps. In a list it is dropped and later items
// move up, so the environment "b" stands at index 1 although it is third in the text. In a text
// map the key stays, with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Collections, DecodeValueTest,
    testing::Values(ValueCase{"envs: [{name: a}, ~, {name: b}]",
                              [](const Config& c) { return c.Environments[0].Name + c.Environments[1].Name; },
                              "ab"},
                    ValueCase{"virtualhosts: [{additionalGateways: [a, ~, b]}]",
                              [](const Config& c) {
                                // A comma follows every item, so an item kept as empty text would
                                // show up: "a,,b," instead of the expected "a,b,".
                                std::string all;
                                for (const std::string& g : c.Virtualhosts[0].AdditionalGateways)
                                  all += g + ",";
                                return all;
                              },
                              "a,b,"},
                    ValueCase{"logger: {envVars: {A: 1, B: ~, C: ''}}",
                              [](const Config& c) {
                                // Writing both key and value shows that B, given as null, and C,
                                // given as an empty string, end up alike. The expected text also
                                // depends on the map being walked in the order A, B, C.
                                std::string all;
                                for (const auto& [k, v] : c.Logger.EnvVars)
                                  all.append(k).append("=").append(v).append(",");
                                return all;
                              },
                              "A=1,B=,C=,"},
                    ValueCase{"diagnostic: {loggingDetails: {loggerNames: [x, y], logDuration: 5}}",
                              [](const Config& c) {
                                // Taking the second name proves that the list kept more than its
                                // first item, and in order. Joined with the duration, "y" and 5
                                // give "y5".
                                return c.Diagnostic.LoggingDetails.Names[1] +
                                       Text(c.Diagnostic.LoggingDetails.Duration);
                              },
                              "y5"}));

// An anchor counts even under an unknown key such as "x" or "base". Keys written in the mapping
// win over merged ones wherever the merge key stands: with A: 1 and B: 2 merged first and A: 3
// after, the result is A=3 and B=2, read as "32". In a list of merges the earlier mapping wins and
// later ones only fill gaps, hence "first2": the name from the first, the count from the second.
INSTANTIATE_TEST_SUITE_P(
    AnchorsAndMerges, DecodeValueTest,
    testing::Values(
        ValueCase{"x: &n ns\nnamespace: *n", [](const Config& c) { return c.Namespace; }, "ns"},
        ValueCase{"base: &b {replicaCount: 5, name: base}\nlogger: {<<: *b, name: own}",
                  [](const Config& c) { return c.Logger.Name + Text(c.Logger.ReplicaCount); }, "own5"},
        ValueCase{"logger:\n  <<: [{name: first}, {name: second, replicaCount: 2}]",
                  [](const Config& c) { return c.Logger.Name + Text(c.Logger.ReplicaCount); }, "first2"},
        ValueCase{"logger: {envVars: {<<: {A: 1, B: 2}, A: 3}}",
                  [](const Config& c) { return c.Logger.EnvVars.at("A") + c.Logger.EnvVars.at("B"); }, "32"},
        ValueCase{"envs:\n  - &e {name: one}\n  - *e\n  - {<<: *e, name: two}",
                  [](const Config& c) {
                    // The alias repeats the whole first item, and the third item merges it but
                    // replaces the name, so the three names read "one", "one", "two".
                    return c.Environments[0].Name + c.Environments[1].Name + c.Environments[2].Name;
                  },
                  "oneonetwo"},
        ValueCase{"org: !!str 5", [](const Config& c) { return c.Org; }, "5"},
        ValueCase{"cassandra: {port: !!float 5}", [](const Config& c) { return Text(c.Cassandra.Port); },
                  "5"}));

// Covers four ways of saying nothing: no text, only a comment, a document marker without content,
// and an explicit null at the top level. One plain field and one optional field stand for the rest
// of the record.
TEST(DecodeTest, EmptyTextsGiveTheZeroRecord) {
  for (const char* text : {"", "\n# only a comment\n", "---\n", "~\n"}) {
    Result<Config> config = DecodeConfig(text);
    ASSERT_TRUE(config.ok()) << text;
    EXPECT_EQ(config->Namespace, "");
    EXPECT_FALSE(config->HTTPProxy.has_value());
  }
}

// The flow sequence left open in the second text lies several tokens past the document marker. The
// Fatal cases below show the other side of that boundary: a bad token directly after the marker is
// still seen and fails the decoding.
TEST(DecodeTest, ReadsOnlyTheFirstDocument) {
  // A syntax error deep inside a later document is never reached.
  for (const char* text : {"org: first\n---\norg: second\n", "org: first\n---\norg: [\n"}) {
    Result<Config> config = DecodeConfig(text);
    ASSERT_TRUE(config.ok()) << text;
    EXPECT_EQ(config->Org, "first");
  }
}

// One failing decoding. The message is compared in full, so wording, line numbers and the order of
// the collected errors are all part of what is fixed here.
struct ErrorCase {
  std::string yaml;
  std::string message;
};

// The counterpart of DecodeValueTest for failures, with the groups Shapes, for collected errors,
// and Fatal, for single messages.
class DecodeErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(DecodeErrorTest, FailsWithTheReadersMessage) {
  Result<Config> config = DecodeConfig(GetParam().yaml);
  // Stops the case when the text decodes after all, since there would be no error to read on the
  // next line.
  ASSERT_FALSE(config.ok()) << GetParam().yaml;
  EXPECT_EQ(config.error().message(), GetParam().message);
}

// Errors are collected across the whole text: the second case has four wrong values and gets four
// lines, 3, 4, 6 and 9. Values of 10 characters, such as 3000000000, are quoted whole, while the
// 18 of "averyverylongvalue" are cut to the first 7 and three dots. The double nearest to
// 9223372036854775807.0 is 2^63, one above the largest int64, and that case expects a refusal.
// Quoted "true" is refused as a boolean although quoted "ON" is accepted in the Scalars group.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DecodeErrorTest,
    testing::Values(
        ErrorCase{"org: x\nlogger:\n  replicaCount: three\n",
                  "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `three` into int"},
        ErrorCase{
            "org: x\nlogger:\n  replicaCount: three\n  enabled: [yes]\ncassandra:\n  hostNetwork: maybe\n"
            "envs:\n  - name: a\n    httpProxy: {port: 80x}\n",
            "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `three` into int\n"
            "  line 4: cannot unmarshal !!seq into string\n"
            "  line 6: cannot unmarshal !!str `maybe` into bool\n"
            "  line 9: cannot unmarshal !!str `80x` into int"},
        ErrorCase{"logger: {replicaCount: averyverylongvalue}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `averyve...` into int"},
        ErrorCase{"logger: {replicaCount: \"3\"}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `3` into int"},
        ErrorCase{"logger: {replicaCount: 2001-12-14}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!timestamp `2001-12-14` into int"},
        ErrorCase{"logger: {replicaCount: 9223372036854775808}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int `9223372...` into int"},
        // A decimal whose whole part does not fit fails instead of wrapping.
        ErrorCase{"logger: {replicaCount: 9223372036854775807.0}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `9223372...` into int"},
        ErrorCase{"logger: {replicaCount: -1e19}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `-1e19` into int"},
        ErrorCase{"logger: {replicaCount: -.inf}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `-.inf` into int"},
        ErrorCase{"logger: {replicaCount: .nan}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `.nan` into int"},
        ErrorCase{"tolerations: [{tolerationSeconds: -1e19}]",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!float `-1e19` into int64"},
        ErrorCase{"tolerations: [{tolerationSeconds: soon}]",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `soon` into int64"},
        ErrorCase{"runtime: {hpaBehavior: {scaleUp: {pods: {value: 3000000000}}}}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int `3000000000` into int32"},
        ErrorCase{"cassandra: {hostNetwork: \"true\"}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `true` into bool"},
        ErrorCase{"cassandra: {hostNetwork: 1}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int `1` into bool"},
        ErrorCase{"envs: {name: a}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!map into []config.Environment"},
        ErrorCase{"envs: [5]",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!int `5` into config.Environment"},
        ErrorCase{"k8sCluster: prod",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!str `prod` into config.K8sCluster"},
        ErrorCase{"logger: {envVars: [a]}",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into map[string]string"},
        ErrorCase{"virtualhosts: [{tlsMode: [a]}]",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into config.TLSMode"},
        ErrorCase{"- a", "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into config.Config"},
        // A tagged collection is named by its tag, read before the items after it.
        ErrorCase{"org: !!foo {a: 1, b: [c]}\nnamespace: !mine [x]",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!foo `` into string\n"
                  "  line 2: cannot unmarshal !mine `` into string"},
        ErrorCase{"org: x\norg: y\n",
                  "yaml: unmarshal errors:\n  line 2: mapping key \"org\" already defined at line 1"},
        // A mapping with a repeated key is not decoded: only the repeat is reported.
        ErrorCase{"logger:\n  replicaCount: three\n  name: a\n  name: b\n",
                  "yaml: unmarshal errors:\n  line 4: mapping key \"name\" already defined at line 3"},
        ErrorCase{"namespace: {a: 1, a: 2}",
                  "yaml: unmarshal errors:\n  line 1: mapping key \"a\" already defined at line 1"},
        // Keys without text are equal only when both are sequences or both mappings.
        ErrorCase{"? [a]\n: 1\n? {b: 2}\n: 3\n",
                  "yaml: unmarshal errors:\n  line 1: cannot unmarshal !!seq into string\n"
                  "  line 3: cannot unmarshal !!map into string"},
        ErrorCase{"? [a]\n: 1\n? [b]\n: 3\n",
                  "yaml: unmarshal errors:\n  line 3: mapping key \"\" already defined at line 1"},
        // A repeated key outranks a failure inside its mapping, wherever it
        // stands: in the mapping, around it, or in an aliased one; the
        // mappings after it are decoded as usual.
        ErrorCase{"cassandra:\n  multiRegionSeedHost: !!int abc\ncassandra: x\n",
                  "yaml: unmarshal errors:\n  line 3: mapping key \"cassandra\" already defined at line 1"},
        ErrorCase{"logger: {name: !!int abc, name: b}\nrevision: [x]\n",
                  "yaml: unmarshal errors:\n  line 1: mapping key \"name\" already defined at line 1\n"
                  "  line 2: cannot unmarshal !!seq into string"},
        ErrorCase{"b: &b {envVars: {x: !!int abc}, envVars: {}}\nlogger: *b\n",
                  "yaml: unmarshal errors:\n  line 1: mapping key \"envVars\" already defined at line 1"},
        ErrorCase{"logger:\n  !!int abc: x\n  name: a\n  name: b\n",
                  "yaml: unmarshal errors:\n  line 4: mapping key \"name\" already defined at line 3"},
        ErrorCase{"logger:\n  ? [!!int abc, {a: b}]\n  : x\n  name: a\n  name: b\n",
                  "yaml: unmarshal errors:\n  line 5: mapping key \"name\" already defined at line 4"},
        // Every pair of equal keys, by the earlier key's line, then the later one's.
        ErrorCase{"org: 1\nnamespace: 2\norg: 3\nnamespace: 4\norg: 5\n",
                  "yaml: unmarshal errors:\n  line 3: mapping key \"org\" already defined at line 1\n"
                  "  line 5: mapping key \"org\" already defined at line 1\n"
                  "  line 4: mapping key \"namespace\" already defined at line 2\n"
                  "  line 5: mapping key \"org\" already defined at line 3"}));

// These errors end the decoding with one message and without the "unmarshal errors" heading. Some
// are not about syntax: an unknown or self-containing anchor, a merge of something that is no
// mapping, and a tag that its text cannot satisfy, such as !!int on "abc". The "?" cases fail only
// for plain text inside braces or brackets; the Scalars group decodes the same "what?" in block
// style and "q?" in quotes. After the unknown anchor, "@x" takes over the message because no token
// can start with it, while "}x: y" does not.
INSTANTIATE_TEST_SUITE_P(
    Fatal, DecodeErrorTest,
    testing::Values(
        ErrorCase{"a: b: c", "yaml: mapping values are not allowed in this context"},
        ErrorCase{"org: x\nnamespace: y\nlogger:\n  name: a\n   enabled: b",
                  "yaml: line 5: mapping values are not allowed in this context"},
        ErrorCase{"org: x\nenvs:\n  - name: a\n  name: b",
                  "yaml: line 2: did not find expected '-' indicator"},
        ErrorCase{"org: \"x\n", "yaml: line 2: found unexpected end of stream"},
        ErrorCase{"key: value\n\ttab: x", "yaml: line 2: found a tab character that violates indentation"},
        // A syntax error later in the document outranks shape errors before it.
        // (The reader names the line before an unclosed flow collection.)
        ErrorCase{"logger: {replicaCount: x}\nnamespace: [a\n",
                  "yaml: line 1: did not find expected ',' or ']'"},
        // The reader scans two tokens beyond what it parses: a bad token there
        // outranks the parser's own complaint, even past the first document.
        ErrorCase{"logger:\n  }envVars:\n    k: x\n",
                  "yaml: line 2: mapping values are not allowed in this context"},
        ErrorCase{"org: first\n--- x: y: z\n",
                  "yaml: line 2: mapping values are not allowed in this context"},
        ErrorCase{"org: first\n...\n@x\n", "yaml: line 3: found character that cannot start any token"},
        ErrorCase{"org: x\nnamespace: a\n...\n\"open\n", "yaml: line 4: found unexpected end of stream"},
        // Inside a flow collection a plain scalar ends at "?", which the reader
        // then takes for a key indicator; the line named is where the
        // collection starts, else where the "?" stands (from 0, unnamed on 0).
        ErrorCase{"logger: {envVars: {q: what?}}", "yaml: did not find expected ',' or '}'"},
        ErrorCase{"org: x\nlogger:\n  envVars: {u: http://x?a=b}\n",
                  "yaml: line 2: did not find expected ',' or '}'"},
        ErrorCase{"virtualhosts: [{additionalGateways: [a,\n  b?]}]\n",
                  "yaml: line 1: did not find expected ',' or ']'"},
        ErrorCase{"\xef\xbb\xbf\xc3\xa9: \xc3\xa9\nlogger: {envVars: {\xc3\xa9: \xc3\xa9, q: a\n  b?}}\n",
                  "yaml: line 1: did not find expected ',' or '}'"},
        ErrorCase{"org: \xff\xfe", "yaml: invalid leading UTF-8 octet"},
        ErrorCase{"org: x\nnamespace: \xc3\x28\n", "yaml: invalid trailing UTF-8 octet"},
        ErrorCase{std::string("org: \x01", 6), "yaml: control characters are not allowed"},
        ErrorCase{"logger: {envVars: {q: &a what?}}", "yaml: did not find expected ',' or '}'"},
        ErrorCase{"org: x\nlogger:\n  envVars: {u: !!str http://x?a=b}\n",
                  "yaml: line 2: did not find expected ',' or '}'"},
        ErrorCase{"hosts: [&x\n  b?]\n", "yaml: line 1: did not find expected ',' or ']'"},
        ErrorCase{"logger: *nope", "yaml: unknown anchor 'nope' referenced"},
        // Where the reading ends early, a bad token just ahead still outranks.
        ErrorCase{"logger: *nope\n@x\n", "yaml: line 2: found character that cannot start any token"},
        ErrorCase{"logger: *nope\n}x: y\n", "yaml: unknown anchor 'nope' referenced"},
        ErrorCase{"org: [a, b]\n--- @\n", "yaml: line 2: found character that cannot start any token"},
        ErrorCase{"logger: &a\n  name: x\n  <<: *a\n", "yaml: anchor 'a' value contains itself"},
        ErrorCase{"logger: {<<: 5}", "yaml: map merge requires map or sequence of maps as the value"},
        ErrorCase{"logger: {replicaCount: !!int abc}", "yaml: cannot decode !!str `abc` as a !!int"},
        ErrorCase{"org: !!binary \"!!!\"", "yaml: !!binary value contains invalid base64 data"}));

// None of the brackets and braces is ever closed, so the expected message also shows that the
// depth limit is reached before the missing ends are noticed.
TEST(DecodeLimitsTest, DeepNestingNamesTheLimit) {
  for (const std::string& text : {std::string(100000, '['), [] {
                                    // Built in a lambda called on the spot, because the repeated
                                    // piece has several characters and std::string can only repeat
                                    // a single one.
                                    std::string nested;
                                    for (int i = 0; i < 100000; ++i) nested += "{a: ";
                                    return nested;
                                  }()}) {
    Result<Config> config = DecodeConfig(text);
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().message(), "yaml: exceeded max depth of 10000");
  }
  // Block style nests without brackets: every "- " on the same line opens another sequence inside
  // the previous one. 20000 of them are twice the limit, so indentation-based nesting is held to
  // the same depth as flow nesting.
  std::string block;
  for (int i = 0; i < 20000; ++i) block += "- ";
  Result<Config> config = DecodeConfig(block + "x\n");
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error().message(), "yaml: exceeded max depth of 10000");
}

TEST(DecodeLimitsTest, AliasBombsAreRefused) {
  // Each level repeats the one before ten times: a billion laughs through
  // lists, and through merge keys, which expand into typed fields.
  std::string lists = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  // The innermost mapping holds a real field of the logger record, so expanding the merges would
  // have typed work to do at every copy.
  std::string merges = "m0: &m0 {replicaCount: 1}\n";
  // Nine levels of ten aliases each. The list "a" starts with 10 items, so a9 would reach 10^10 of
  // them; m0 is one mapping, so m9 would merge it 10^9 times. Both texts stay at about a dozen
  // short lines.
  for (int level = 1; level < 10; ++level) {
    std::string name = "a" + std::to_string(level);
    // The innermost list is named "a" and not "a0", so level 1 needs its own case; the merges
    // start at m0 and need none.
    std::string previous = level == 1 ? "a" : "a" + std::to_string(level - 1);
    lists.append(name).append(": &").append(name).append(" [");
    // Level 1 becomes "m1: &m1 {<<: [*m0, *m0, ...]}", a mapping whose only content is ten merges
    // of the level below.
    merges += "m" + std::to_string(level) + ": &m" + std::to_string(level) + " {<<: [";
    for (int i = 0; i < 10; ++i) {
      lists += (i ? ", *" : "*") + previous;
      merges += (i ? ", *m" : "*m") + std::to_string(level - 1);
    }
    lists += "]\n";
    merges += "]}\n";
  }
  // Uses the top list where texts are expected and where environments are expected. Its items are
  // lists in both places, so each is refused by its shape without being opened.
  lists += "virtualhosts: [{additionalGateways: *a9}]\nenvs: *a9\n";
  // Without this line the merges would stand only under unknown keys; here they have to be
  // expanded into a record.
  merges += "logger: *m9\n";
  Result<Config> merged = DecodeConfig(merges);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().message(), "yaml: document contains excessive aliasing");
  // Lists of lists cannot expand into typed fields: shape errors, at once.
  Result<Config> listed = DecodeConfig(lists);
  ASSERT_FALSE(listed.ok());
  // Only the heading is compared, as the point is which kind of error comes back and not how many
  // wrong items are listed.
  EXPECT_TRUE(listed.error().message().starts_with("yaml: unmarshal errors:")) << listed.error().message();
}

TEST(DecodeLimitsTest, AliasedTextIsBoundedByTheDocumentSize) {
  // A long text repeated by aliases: a few hundred repeats of 64 KiB are
  // refused, ten decode. In a list, as map values, as map keys
  // (explicit: a simple key is at most 1024 characters long) and where a
  // number belongs (read, not kept, but read once per alias).
  const std::string text(64 << 10, 'x');
  // The bound is tested from both sides, so that a limit made too strict fails as surely as one
  // made too loose.
  struct Case {
    int aliases;
    bool refused;
  };
  // Ten aliases reach 640 KiB of text and 400 reach 25 MiB, both from documents only a little
  // larger than 64 KiB.
  for (const Case& c : {Case{10, false}, Case{400, true}}) {
    std::string list = "org: &t " + text + "\nvirtualhosts: [{additionalGateways: [";
    std::string values = "org: &t " + text + "\nruntime: {envVars: {";
    // The anchored mapping stands under an unknown key, and its long text is the key, not the
    // value. Each selector that refers to it then takes in that key again.
    std::string keys = "m: &m\n  ? " + text + "\n  : v\nvirtualhosts: [";
    std::string numbers = "org: &t '" + text + "'\nenvs: [";
    for (int i = 0; i < c.aliases; ++i) {
      const std::string comma = i == 0 ? "" : ", ";
      list += comma + "*t";
      // The keys are numbered because a repeated key would be reported as an error of its own and
      // hide the result being tested.
      values += comma + "k" + std::to_string(i) + ": *t";
      keys += comma + "{selector: *m}";
      // The aliased text is not a number, so every use is a shape error. With ten aliases that
      // error is the expected outcome, unlike in the other three documents.
      numbers += comma + "{pollInterval: *t}";
    }
    list += "]}]\n";
    values += "}}\n";
    keys += "]\n";
    numbers += "]\n";
    // Holds references to the four strings above instead of copies, which works because both live
    // in the same pass of the loop.
    const struct {
      const std::string& text;
      const char* error;  // below the bound
    } inputs[] = {{list, ""}, {values, ""}, {keys, ""}, {numbers, "yaml: unmarshal errors:"}};
    for (const auto& input : inputs) {
      Result<Config> config = DecodeConfig(input.text);
      // An empty string stands for success, so that one pair of checks can handle documents that
      // decode and documents that fail.
      const std::string error = config.ok() ? "" : config.error().message();
      if (c.refused) {
        EXPECT_EQ(error, "yaml: document contains excessive aliasing");
      } else {
        EXPECT_TRUE(error.starts_with(input.error)) << error;
        // Needed beside the prefix check, because every text starts with the empty string. Where
        // no error is expected, only this comparison demands that the decoding succeeded.
        EXPECT_EQ(error.empty(), *input.error == '\0');
      }
    }
  }
}

// Every value of these documents costs the record, the recorded anchors or
// the error list far more than the few bytes it takes in the text.
TEST(DecodeLimitsTest, MemoryStaysWithinAFewTimesTheDocumentSize) {
  // Repeats the part until the text holds at least 2 MiB, then closes it with the tail. With "-
  // {}" and a line break, 5 bytes, that makes about 419,000 empty environments.
  const auto repeat = [](std::string_view head, std::string_view part, std::string_view tail) {
    std::string text(head);
    while (text.size() < (size_t{2} << 20)) text += part;
    return text + std::string(tail);
  };
  // The cases differ in what piles up: environment records, map entries, nodes under an anchor,
  // error messages, and records copied through an alias. The last is refused for its aliasing and
  // not for its size. The map case repeats the key "k" throughout, yet the size limit is what gets
  // reported.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {repeat("envs:\n", "- {}\n", ""), "yaml: document is too large to decode"},
      {repeat("runtime: {envVars: {", "k: v, ", "}}\n"), "yaml: document is too large to decode"},
      {repeat("x: &a [", "x, ", "x]\n"), "yaml: document is too large to decode"},
      {repeat("envs: [", "x, ", "x]\n"), "yaml: document is too large to decode"},
      {repeat("x: &x {name: a}\nenvs: [", "*x, ", "*x]\n"), "yaml: document contains excessive aliasing"},
  };
  for (const auto& c : cases) {
    Result<Config> config = DecodeConfig(c.text);
    // Prints only the first 40 characters, enough to tell the cases apart without writing
    // megabytes into the test log.
    ASSERT_FALSE(config.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(config.error().message(), c.error) << c.text.substr(0, 40);
  }
  // As large, with the values that an environment carries.
  std::string environments = "envs:\n";
  // The counterpart to the refusals above: the text reaches the same 2 MiB, but its bytes are
  // mostly values that the record keeps. It must decode, so the limit cannot be a plain cap on the
  // length of the text.
  for (int i = 0; environments.size() < (size_t{2} << 20); ++i) {
    const std::string n = std::to_string(i);
    environments.append("- name: env-")
        .append(n)
        .append("\n  serviceAccountPaths:\n    runtime: keys/env-")
        .append(n)
        .append("-runtime.json\n    synchronizer: keys/env-")
        .append(n)
        .append("-sync.json\n    ridu: keys/env-")
        .append(n)
        .append(
            "-ridu.json\n  kmsEncryptionKey: a2V5LW51bWJlci0wMDAwMA==\n"
            "  kvmEncryptionKey: a2V5LW51bWJlci0wMDAwMQ==\n"
            "  cacheEncryptionKey: a2V5LW51bWJlci0wMDAwMg==\n");
  }
  Result<Config> config = DecodeConfig(environments);
  ASSERT_TRUE(config.ok()) << config.error().message();
  // An entry takes a little under 300 bytes, so 2 MiB hold about 7,000 of them. The lower bound of
  // 5000 confirms that the list was really decoded and leaves room for changes to the entry.
  EXPECT_GT(config->Environments.size(), 5000u);
}

// The decoder has a second, lower limit of 1000 levels besides the 10000 that apply to nesting in
// the text. The 1500 levels used here lie between the two, so only the lower limit can answer.
TEST(DecodeLimitsTest, LongAliasChainsStopAtTheDecodingDepth) {
  std::string text = "a0: &a0 {replicaCount: 1}\n";
  // Each line merges the one before it, so no line is nested deeply and every anchor is used just
  // once. The depth appears only when a1500 is followed back to a0 through 1500 merges.
  for (int i = 1; i <= 1500; ++i) {
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " {<<: *a" + std::to_string(i - 1) + "}\n";
  }
  text += "logger: *a1500\n";
  // The same chain written out in place, without anchors or aliases. The braces are balanced, so
  // the text is valid YAML and the failure comes from the depth alone.
  std::string inline_merges = "logger: ";
  for (int i = 0; i < 1500; ++i) inline_merges += "{<<: ";
  inline_merges += "{}" + std::string(1500, '}');
  for (const std::string& input : {text, inline_merges}) {
    Result<Config> config = DecodeConfig(input);
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().message(), "yaml: exceeded max depth of 1000");
  }
}

}  // namespace
}  // namespace zorvan::config

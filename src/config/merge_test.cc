/*
 * Checks the merge rules on pairs of YAML texts. Each case decodes both texts, merges the second
 * into the first and compares one value, which its `read` function turns into text. Decoding real
 * YAML means the cases also depend on what the decoder leaves in a field whose key is absent or
 * empty.
 */
#include "config/merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/decode.h"

namespace zorvan::config {
namespace {

struct MergeCase {
  std::string defaults;
  std::string overrides;
  // Turns the value under test into text, so numbers, lists, maps and optionals fit one table.
  std::function<std::string(const Config&)> read;
  std::string expected;
};

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, LaysOverridesOverDefaults) {
  const MergeCase& test = GetParam();
  Result<Config> defaults = DecodeConfig(test.defaults);
  Result<Config> overrides = DecodeConfig(test.overrides);
  // Stops here if either text does not decode, since the next line dereferences both results.
  ASSERT_TRUE(defaults.ok() && overrides.ok());
  MergeInto(*defaults, std::move(*overrides));
  EXPECT_EQ(test.read(*defaults), test.expected) << test.defaults << " <- " << test.overrides;
}

// A comma follows every name, so an empty list gives "" and two names give "a,b,".
std::string Names(const Config& c) {
  std::string names;
  for (const Environment& environment : c.Environments) names += environment.Name + ",";
  return names;
}

// Lists the entries in the map's own order, which the expected texts rely on.
std::string EnvVars(const Config& c) {
  std::string all;
  for (const auto& [key, value] : c.Runtime.EnvVars) all.append(key).append("=").append(value).append(",");
  return all;
}

// Keeps a missing proxy apart from one whose fields are all empty, which would read "||0".
std::string Proxy(const Config& c) {
  if (!c.HTTPProxy) return "absent";
  return c.HTTPProxy->Scheme + "|" + c.HTTPProxy->Host + "|" + std::to_string(c.HTTPProxy->Port);
}

// Booleans pass through std::to_string and so read "1" or "0". In the first proxy case the
// overrides name just a host, and the result "|o|0" shows that scheme and port are not filled in
// from the defaults. The empty list keeps "a,b,", so a list cannot be cleared this way.
INSTANTIATE_TEST_SUITE_P(
    Rules, MergeTest,
    testing::Values(
        // Scalars: non-empty, non-zero and true values win; empty ones keep the default.
        MergeCase{"org: d", "org: o", [](const Config& c) { return c.Org; }, "o"},
        MergeCase{"org: d", "org: ''", [](const Config& c) { return c.Org; }, "d"},
        MergeCase{"cassandra: {port: 9042}", "cassandra: {port: 0}",
                  [](const Config& c) { return std::to_string(c.Cassandra.Port); }, "9042"},
        MergeCase{"cassandra: {port: 9042}", "cassandra: {port: 7000}",
                  [](const Config& c) { return std::to_string(c.Cassandra.Port); }, "7000"},
        MergeCase{"cassandra: {hostNetwork: true}", "cassandra: {hostNetwork: false}",
                  [](const Config& c) { return std::to_string(c.Cassandra.HostNetwork); }, "1"},
        MergeCase{"runtime: {hpaBehavior: {scaleUp: {pods: {value: 4}}}}", "runtime: {replicaCount: 2}",
                  [](const Config& c) {
                    // Reads two fields from different depths: the 4 survives although the
                    // overrides hold a `runtime` record, because nested records merge field by
                    // field, and the 2 comes from the overrides.
                    return std::to_string(c.Runtime.HPABehavior.ScaleUp.Pods.Value) + "/" +
                           std::to_string(c.Runtime.ReplicaCount);
                  },
                  "4/2"},
        // Optional values replace as a whole when present.
        MergeCase{"validateOrg: true", "validateOrg: false",
                  [](const Config& c) { return std::to_string(c.ValidateOrg.value_or(true)); }, "0"},
        MergeCase{"validateOrg: true", "org: x",
                  [](const Config& c) { return std::to_string(*c.ValidateOrg); }, "1"},
        MergeCase{"httpProxy: {scheme: http, host: d, port: 3128}", "httpProxy: {host: o}", Proxy, "|o|0"},
        MergeCase{"httpProxy: {scheme: http, host: d, port: 3128}", "org: x", Proxy, "http|d|3128"},
        // Lists replace as a whole when not empty.
        MergeCase{"envs: [{name: a}, {name: b}]", "envs: [{name: c}]", Names, "c,"},
        MergeCase{"envs: [{name: a}, {name: b}]", "envs: []", Names, "a,b,"},
        // Text maps merge key by key, empty values included.
        MergeCase{"runtime: {envVars: {A: '1', B: '2'}}", "runtime: {envVars: {B: '', C: '3'}}", EnvVars,
                  "A=1,B=,C=3,"},
        MergeCase{"org: x", "runtime: {envVars: {C: '3'}}", EnvVars, "C=3,"}));

}  // namespace
}  // namespace zorvan::config

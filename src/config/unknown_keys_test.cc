/*
 * Checks how DecodeConfig reports keys that the configuration does not know. The parameterized
 * test decodes a YAML text, turns the reported keys into "line:column: message" strings and
 * compares them with the expected list. A separate test covers a text whose decoding fails, where
 * the list must be filled all the same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/decode.h"

namespace zorvan::config {
namespace {

struct UnknownCase {
  std::string yaml;
  std::vector<std::string> expected;  // "line:column: message"
};

class UnknownKeysTest : public testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownKeysTest, NamesPlaceKeyAndNearestKey) {
  std::vector<UnknownKey> unknown;
  Result<Config> config = DecodeConfig(GetParam().yaml, &unknown);
  // Unknown keys alone must not make the decoding fail; a failed result ends the case here, before
  // its list is compared.
  ASSERT_TRUE(config.ok()) << config.error().message();
  std::vector<std::string> found;
  found.reserve(unknown.size());
  for (const UnknownKey& key : unknown) {
    found.push_back(std::to_string(key.line) + ":" + std::to_string(key.column) + ": " + key.Message());
  }
  // Comparing whole vectors also checks the order and that nothing is reported twice; the text is
  // printed to tell which case failed.
  EXPECT_EQ(found, GetParam().expected) << GetParam().yaml;
}

// The prefix names this suite Keys/UnknownKeysTest, apart from the plain UnknownKeysTest suite
// below. Columns count from 1: "runtime: {image: {" is 18 characters long, so "tagg" after it is
// at 1:19.
INSTANTIATE_TEST_SUITE_P(
    Keys, UnknownKeysTest,
    testing::Values(
        UnknownCase{"org: a\nnamespace: b\n", {}},
        UnknownCase{
            "connectAgent:\n  replicaCountMin: 1\n  replicaCountMn: 2\n",
            {"3:3: unknown key \"replicaCountMn\" in connectAgent; did you mean \"replicaCountMin\"?"}},
        // Top level, a case slip, and a key too far from any to suggest one.
        UnknownCase{"Namespace: x\nzzzzzzzzzz: 1\n",
                    {"1:1: unknown key \"Namespace\"; did you mean \"namespace\"?",
                     "2:1: unknown key \"zzzzzzzzzz\""}},
        // Inside list elements and nested records, embedded fields included.
        UnknownCase{
            "envs:\n- name: a\n- name: b\n  serviceAcountPaths: {runtime: x}\n  serviceAccountPaths: "
            "{rutime: y}\n",
            {"4:3: unknown key \"serviceAcountPaths\" in envs[1]; did you mean \"serviceAccountPaths\"?",
             "5:25: unknown key \"rutime\" in envs[1].serviceAccountPaths; did you mean \"runtime\"?"}},
        UnknownCase{"runtime: {image: {tagg: x}, replicaCont: 2}\n",
                    {"1:19: unknown key \"tagg\" in runtime.image; did you mean \"tag\"?",
                     "1:29: unknown key \"replicaCont\" in runtime; did you mean \"replicaCount\"?"}},
        // Keys of free-form maps are anyone's.
        UnknownCase{"runtime: {annotations: {anything: x}, envVars: {ANY: y}, nodeSelector: {k: v}}\n"
                    "nodeSelector: {zorvanRuntime: {some: label}}\n",
                    {}},
        // A key reached through a merge key twice counts once.
        UnknownCase{"base: &b {replicaCountMn: 1}\nlogger: {<<: *b}\nwatcher: {<<: *b}\n",
                    {"1:1: unknown key \"base\"",
                     "1:11: unknown key \"replicaCountMn\" in logger; did you mean "
                     "\"replicaCountMin\"?"}}));

TEST(UnknownKeysTest, AreListedAlsoWhenTheDecodingFails) {
  std::vector<UnknownKey> unknown;
  Result<Config> config = DecodeConfig("orgg: x\nruntime: {replicaCount: three}\n", &unknown);
  // The word "three" given for replicaCount causes the failure, not the misspelt "orgg".
  ASSERT_FALSE(config.ok());
  // An assertion, since the lines below index the first element.
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].key, "orgg");
  EXPECT_EQ(unknown[0].suggestion, "org");
}

}  // namespace
}  // namespace zorvan::config

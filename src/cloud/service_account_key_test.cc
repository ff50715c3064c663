/*
 * Pins down the offline key check: its exact failure texts, what it accepts, and where scope and
 * token endpoint come from. Messages are compared whole, so a change of wording in the JSON reader
 * or in a prefix shows up here. validateSAKey is expected to prefix its reasons and
 * buildTokenConfig to return them bare.
 */
#include "cloud/service_account_key.h"

#include <gtest/gtest.h>

#include "cloud/platform_settings.h"

namespace zorvan::cloud {
namespace {

// The first four cases fail while decoding, the last three at the type check, and the prefix tells
// which. "{}" decodes well and fails only because its type is empty.
TEST(ValidateSAKey, RefusesWhatIsNotAServiceAccountKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "unable to parse json key: unexpected end of JSON input"},
      {"not json", "unable to parse json key: invalid character 'o' in literal null (expecting 'u')"},
      {"[]",
       "unable to parse json key: json: cannot unmarshal array into Go value of type tmpl.credentialsFile"},
      {R"({"type":1})",
       "unable to parse json key: json: cannot unmarshal number into Go struct field credentialsFile.type of "
       "type "
       "string"},
      {R"({"type":"authorized_user","client_email":"a@b"})",
       R"(invalid json key: unknown credential type: "authorized_user", expected "service_account")"},
      {"{}", R"(invalid json key: unknown credential type: "", expected "service_account")"},
      {R"({"type":"Service_Account"})",
       R"(invalid json key: unknown credential type: "Service_Account", expected "service_account")"},
  };
  for (const auto& [key, reason] : cases) {
    Result<ValidatedKey> result = validateSAKey(key);
    // Stops the test here on an unexpected success, since the next line reads the error.
    ASSERT_FALSE(result.ok()) << key;
    EXPECT_EQ(result.error().message(), reason) << key;
  }
}

// Field names match whatever their case, unknown fields are skipped even when nested, and the
// private key is carried over verbatim although it is no PEM text.
TEST(ValidateSAKey, AcceptsKeysWithoutLookingAtThePrivateKey) {
  Result<ValidatedKey> result = validateSAKey(R"({
    "TYPE": "service_account", "Client_Email": "sa@p.example", "private_key_id": "k1",
    "private_key": "not a PEM key", "project_id": "p", "extra": {"nested": [1, 2]}, "universe_domain": "x"
  })");
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result->credentials.ClientEmail, "sa@p.example");
  EXPECT_EQ(result->credentials.ProjectID, "p");
  EXPECT_EQ(result->tokenConfig.Email, "sa@p.example");
  EXPECT_EQ(result->tokenConfig.PrivateKeyID, "k1");
  EXPECT_EQ(result->tokenConfig.PrivateKey, "not a PEM key");
  // The one-argument overload fills in the platform's scope, and its default endpoint too, because
  // this key has no token_uri.
  EXPECT_EQ(result->tokenConfig.Scope, settings::kFullAccessScope);
  EXPECT_EQ(result->tokenConfig.TokenURL, settings::kDefaultTokenURL);
}

// The default endpoint passed in has to lose to the key's own token_uri, while the scope comes
// from the argument.
TEST(ValidateSAKey, TokenEndpointOfTheKeyWins) {
  Result<ValidatedKey> result = validateSAKey(
      R"({"type":"service_account","token_uri":"https://tokens.example/t"})", "scope-x", "https://d");
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->tokenConfig.TokenURL, "https://tokens.example/t");
  EXPECT_EQ(result->tokenConfig.Scope, "scope-x");
}

// Covers both steps, a decoding failure and a wrong type, and expects neither "unable to parse
// json key: " nor "invalid json key: " in front.
TEST(BuildTokenConfig, ReturnsTheBareReasons) {
  Result<TokenConfig> notJSON = buildTokenConfig("{", "s", "u");
  ASSERT_FALSE(notJSON.ok());
  EXPECT_EQ(notJSON.error().message(), "unexpected end of JSON input");
  Result<TokenConfig> wrongType = buildTokenConfig(R"({"type":"external_account"})", "s", "u");
  ASSERT_FALSE(wrongType.ok());
  EXPECT_EQ(wrongType.error().message(),
            R"(unknown credential type: "external_account", expected "service_account")");
}

}  // namespace
}  // namespace zorvan::cloud

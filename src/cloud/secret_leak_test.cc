// Secrets must stay off the screen and out of error texts, even with the
// debug log on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cloud/cumora_settings_validation.h"
#include "cloud/service_account_loaders.h"
#include "log/logger.h"
#include "support/captured_stream.h"
#include "support/cloud/platform_fixture.h"

namespace zorvan::cloud {
namespace {

using test_support::PlatformTest;
using test_support::Reply;
using ::testing::HasSubstr;
using ::testing::Not;
using ::zorvan::test_support::CapturedOutput;

// DebugEnabled is a global, so it is switched off again after the test to keep it from affecting
// others.
class SecretLeakTest : public PlatformTest {
 protected:
  void SetUp() override { log::DebugEnabled = true; }
  void TearDown() override { log::DebugEnabled = false; }
};

// Drives loaders and settings validation through granted, denied and malformed replies, then
// searches the captured output and errors for each secret used on the way.
TEST_F(SecretLeakTest, NoSecretReachesOutputOrErrors) {
  const std::string projectPath = "/v1/projects/test-project:testIamPermissions";
  // One path gets a grant, a 403 and a 400, so that both success and failure texts are produced.
  server_.Answer("POST", projectPath,
                 {Reply(200, R"({"permissions":["logging.logEntries.create"]})"), Reply(403, "denied"),
                  Reply(400, "bad")});
  server_.Answer("POST", "/v1/organizations/my-org/environments/test:testIamPermissions",
                 {Reply(403, "denied")});
  server_.Answer("GET", "/v1/organizations/my-org",
                 {Reply(200, R"({"name":"my-org","state":"ACTIVE","projectId":"test-project"})")});
  const ServiceAccountLoaders loaders(server_.Options());
  const std::string key = Key();

  std::vector<std::string> errors;
  // Capturing starts before the first load and ends after the last, so the output of all five
  // calls is searched.
  CapturedOutput capture;
  // Successful results add nothing, so an index into errors counts failures, not calls.
  const auto collect = [&errors](const auto& result) {
    if (!result.ok()) errors.push_back(result.error().message());
  };
  collect(loaders.loadLoggerServiceAccount("test-project", key, true));
  collect(loaders.loadLoggerServiceAccount("test-project", key, true));
  collect(loaders.loadRIDUServiceAccount("test-project", "", "my-org", "test", key, true));
  config::Config cfg;
  cfg.Cumora.ProjectID = "test-project";
  cfg.Org = "my-org";
  // The callback points the client at the test server and hands it the same key the loaders use.
  collect(ValidateCumoraSettings(cfg, {[&](validationClient& client) {
                                   client.options = server_.Options();
                                   client.config.ServiceAccountJSON = key;
                                 }}));
  // A token endpoint that echoes the assertion back in its refusal.
  server_.Answer("POST", "/token", {[](const test_support::RecordedRequest& request) {
                   return test_support::CannedResponse{401, "bad assertion " + request.form.at("assertion")};
                 }});
  // This load now fails at sign-in; as the last call, its error is the one at index 2.
  collect(loaders.loadLoggerServiceAccount("test-project", key, true));
  const auto output = capture.Finish();

  // An assertion rather than an expectation, because errors[2] is read next.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_THAT(errors[2],
              HasSubstr("oauth2: cannot fetch token: 401 Unauthorized\nResponse: bad assertion [REDACTED]"));
  // Without this, a silent log would let the absence checks below pass without proving anything.
  EXPECT_THAT(output.err, HasSubstr("DEBUG "));  // the debug log was on

  std::vector<std::string> secrets = server_.IssuedSecrets();
  ASSERT_GE(secrets.size(), 8u);  // five assertions, four tokens
  const std::string& pem = test_support::Material().accountKeyPEM;
  // Skips the BEGIN line, which is not secret, and takes the 64 characters after it, the usual
  // width of a PEM line.
  secrets.push_back(pem.substr(pem.find('\n') + 1, 64));  // a line of the key's body
  // Finding this word would mean that an authorization header had been written out.
  secrets.emplace_back("Bearer");
  for (const std::string& secret : secrets) {
    EXPECT_THAT(output.err, Not(HasSubstr(secret)));
    EXPECT_THAT(output.out, Not(HasSubstr(secret)));
    for (const std::string& error : errors) EXPECT_THAT(error, Not(HasSubstr(secret)));
  }
  ExpectNoProblems();
}

}  // namespace
}  // namespace zorvan::cloud

#include "cloud/validation_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/logger.h"
#include "support/captured_stream.h"
#include "support/cloud/connect_proxy.h"
#include "support/cloud/platform_fixture.h"

namespace zorvan::cloud {
namespace {

using test_support::PlatformTest;
using test_support::Reply;
using test_support::Responder;
using ::testing::HasSubstr;
using ::testing::Not;
using ::zorvan::test_support::CapturedOutput;

constexpr const char* kProjectPath = "/v1/projects/test-project:testIamPermissions";
constexpr const char* kEnvironmentPath = "/v1/organizations/my-org/environments/test:testIamPermissions";
constexpr const char* kGranted = R"({"permissions":["logging.a","logging.b"]})";
constexpr const char* kDenied = R"({"error":{"code":403,"message":"The caller does not have permission"}})";
constexpr const char* kBadRequest = R"({"error":{"code":400,"message":"bad request"}})";

const std::string kProjectLine = "\nValidating \"Logger\" IAM permissions against project \"test-project\"\n";
const std::string kEnvironmentLine =
    "\nValidating \"Logger\" IAM permissions against Zorvan org \"my-org\", env \"test\"\n";

std::string MissingMessage() {
  return std::string(kMessageMarker) +
         "invalid Logger service account. service account \"installer@test-project.iam.example\" is missing "
         "1 or "
         "more required permissions [logging.a logging.b]. visit " +
         DefaultClientOptions().DocumentationURL +
         " for more details on setting up zorvan mivra service account permissions";
}

class ValidateSAPermissionsTest : public PlatformTest {
 protected:
  validationClient Client(std::string env) {
    validationClient client;
    client.options = server_.Options();
    client.config.ProjectID = "test-project";
    client.config.Org = "my-org";
    client.config.Env = std::move(env);
    client.config.ServiceAccountJSON = Key();
    client.config.ServiceAccountName = "Logger";
    client.config.Permissions = {"logging.a", "logging.b"};
    client.config.Strict = true;
    return client;
  }

  // Runs the check with both output streams captured.
  std::pair<Status, CapturedOutput::Texts> Run(validationClient& client) {
    CapturedOutput capture;
    Status status = client.validateSAPermissions();
    return {std::move(status), capture.Finish()};
  }
};

struct PermissionCase {
  std::string name;
  std::string env;
  std::vector<Responder> project;
  std::vector<Responder> environment;
  std::optional<std::string> error;  // absent: success
  std::string stderrText;
  size_t apiRequests;
};

class PermissionCases : public ValidateSAPermissionsTest,
                        public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionCases, AnswersDecide) {
  const PermissionCase& c = GetParam();
  server_.Answer("POST", kProjectPath, c.project);
  server_.Answer("POST", kEnvironmentPath, c.environment);
  validationClient client = Client(c.env);
  const auto [status, output] = Run(client);

  if (c.error) {
    ASSERT_FALSE(status.ok());
    std::string expected = *c.error;
    if (const size_t at = expected.find("{HOST}"); at != std::string::npos)
      expected.replace(at, 6, server_.Host());
    EXPECT_EQ(status.error().message(), expected);
  } else {
    EXPECT_TRUE(status.ok()) << status.error().message();
  }
  EXPECT_EQ(output.err, c.stderrText);
  EXPECT_EQ(output.out, "");
  const auto api = server_.ApiRequests();
  ASSERT_EQ(api.size(), c.apiRequests);
  for (const auto& request : api) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.contentType, "application/json");
    EXPECT_EQ(request.body, R"({"permissions":["logging.a","logging.b"]})");
  }
  EXPECT_EQ(api[0].path, kProjectPath);
  if (c.apiRequests > 1) {
    EXPECT_EQ(api[1].path, kEnvironmentPath);
  }
  // One token serves every request of the client.
  EXPECT_EQ(server_.TokenRequestCount(), 1u);
  ExpectNoProblems();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PermissionCases,
    ::testing::Values(
        PermissionCase{
            "AllGrantedAtProject", "test", {Reply(200, kGranted)}, {}, std::nullopt, kProjectLine, 1},
        PermissionCase{"OneMissing",
                       "",
                       {Reply(200, R"({"permissions":["logging.b"]})")},
                       {},
                       MissingMessage(),
                       kProjectLine,
                       1},
        PermissionCase{"AnotherOrder",
                       "",
                       {Reply(200, R"({"permissions":["logging.b","logging.a"]})")},
                       {},
                       MissingMessage(),
                       kProjectLine,
                       1},
        PermissionCase{"NoneGranted", "", {Reply(200, "{}")}, {}, MissingMessage(), kProjectLine, 1},
        PermissionCase{"RefusedThenGrantedAtEnvironment",
                       "test",
                       {Reply(400, kBadRequest)},
                       {Reply(200, kGranted)},
                       std::nullopt,
                       kProjectLine + kEnvironmentLine,
                       2},
        PermissionCase{"MissingAtProjectThenGrantedAtEnvironment",
                       "test",
                       {Reply(200, R"({"permissions":[]})")},
                       {Reply(200, kGranted)},
                       std::nullopt,
                       kProjectLine + kEnvironmentLine,
                       2},
        PermissionCase{"ForbiddenAtProject", "test", {Reply(403, kDenied)}, {}, kDenied, kProjectLine, 1},
        PermissionCase{
            "BadRequestWithoutEnvironment", "", {Reply(400, kBadRequest)}, {}, kBadRequest, kProjectLine, 1},
        PermissionCase{
            "ForbiddenAtEnvironment",
            "test",
            {Reply(400, kBadRequest)},
            {Reply(403, kDenied)},
            std::string(kMessageMarker) +
                "invalid config or insufficient privileges required to check \"Logger\" service account "
                "permission for project \"test-project\", org \"my-org\", env \"test\" using API: "
                "\"https://{HOST}/v1/organizations/my-org/environments/test:testIamPermissions\"",
            kProjectLine + kEnvironmentLine,
            2},
        PermissionCase{"OtherStatusAtEnvironment",
                       "test",
                       {Reply(500, "project down")},
                       {Reply(500, "environment down")},
                       "environment down",
                       kProjectLine + kEnvironmentLine,
                       2},
        PermissionCase{"NoContent", "", {Reply(204, "")}, {}, "", kProjectLine, 1},
        PermissionCase{
            "NotJSON",
            "",
            {Reply(200, "<html>oops</html>")},
            {},
            "unable to parse testIamPermissions response as json: invalid character '<' looking for "
            "beginning of value",
            kProjectLine,
            1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zorvan::cloud

namespace zorvan::cloud {
namespace {

TEST_F(ValidateSAPermissionsTest, TokenEndpointRefusalIsReportedWithoutTheAssertion) {
  server_.Answer("POST", "/token", {[](const test_support::RecordedRequest& request) {
                   // An endpoint that echoes what it was sent.
                   return test_support::CannedResponse{400, R"({"error":"invalid_grant","assertion":")" +
                                                                request.form.at("assertion") + "\"}"};
                 }});
  validationClient client = Client("");
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "http error when calling testIamPermissions for service account: Post \"https://" +
                server_.Host() + kProjectPath +
                "\": oauth2: cannot fetch token: 400 Bad Request\nResponse: "
                R"({"error":"invalid_grant","assertion":"[REDACTED]"})");
  EXPECT_TRUE(server_.ApiRequests().empty());
  ASSERT_EQ(server_.IssuedSecrets().size(), 2u);
  for (const std::string& secret : server_.IssuedSecrets()) {
    EXPECT_THAT(status.error().message(), Not(HasSubstr(secret)));
  }
}

TEST_F(ValidateSAPermissionsTest, ConnectionFailureNamesMethodAndURL) {
  validationClient client = Client("");
  // Nothing listens on port 1; the token endpoint (from the key) still works.
  client.options.ResourceManagerHost = "127.0.0.1:1";
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("http error when calling testIamPermissions for service account: Post "
                        "\"https://127.0.0.1:1/v1/projects/test-project:testIamPermissions\": "));
}

TEST_F(ValidateSAPermissionsTest, ServerOutsideTheTrustedAuthoritiesIsRefused) {
  validationClient client = Client("");
  client.options.Transport.caFile.clear();  // the system's authorities do not know the test CA
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("Post \"https://" + server_.Host() + kProjectPath +
                        "\": oauth2: cannot fetch token: Post \"" + server_.TokenURL() + "\": "));
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ValidateSAPermissionsTest, AssertionIsNeverSentOverPlainHTTP) {
  // Anything listening there would receive the signed assertion in the clear.
  test_support::TestConnectProxy listener("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  const std::string plainTokenURL = listener.URL() + "/token";
  validationClient client = Client("");
  client.config.ServiceAccountJSON = Key({.tokenURI = plainTokenURL});
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("oauth2: cannot fetch token: Post \"" + plainTokenURL + "\": "));
  EXPECT_EQ(listener.Connections(), 0);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(ValidateSAPermissionsTest, AnswersOverOneMegabyteAreRefused) {
  // The stand-in compresses its JSON answers: the cap counts what they
  // expand to.
  const std::string granted = R"({"permissions":["logging.a","logging.b"]})";
  const std::string padding((size_t{1} << 20) - granted.size(), ' ');
  const std::string tooLarge = "response too large";
  const struct {
    std::string token, api, error;
  } cases[] = {
      {"", granted + padding, ""},
      {"", granted + padding + " ", tooLarge},
      {R"({"access_token":"x")" + std::string(size_t{1} << 20, ' ') + "}", granted,
       "oauth2: cannot fetch token: Post \"" + server_.TokenURL() + "\": " + tooLarge},
  };
  for (const auto& c : cases) {
    if (!c.token.empty()) server_.Answer("POST", "/token", {test_support::Reply(200, c.token)});
    server_.Answer("POST", kProjectPath, {test_support::Reply(200, c.api)});
    validationClient client = Client("");
    const auto [status, output] = Run(client);
    EXPECT_EQ(status.ok() ? "" : status.error().message(),
              c.error.empty()
                  ? ""
                  : "http error when calling testIamPermissions for service account: Post \"https://" +
                        server_.Host() + kProjectPath + "\": " + c.error);
  }
}

TEST_F(ValidateSAPermissionsTest, TokenRequestFollowsNoRedirect) {
  // Anything listening there would receive the signed assertion.
  test_support::TestConnectProxy elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  server_.Answer("POST", "/token", {[&](const test_support::RecordedRequest&) {
                   test_support::CannedResponse moved{307, "moved"};
                   moved.location = "https://" + elsewhere.URL().substr(7) + "/token";
                   return moved;
                 }});
  validationClient client = Client("");
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("oauth2: cannot fetch token: 307 Temporary Redirect\nResponse: moved"));
  EXPECT_EQ(elsewhere.Connections(), 0);
  EXPECT_EQ(server_.TokenRequestCount(), 1u);
}

TEST_F(ValidateSAPermissionsTest, CredentialsInTheTokenURLAreNeverShown) {
  validationClient client = Client("");
  // Nothing listens on port 1.
  client.config.ServiceAccountJSON = Key({.tokenURI = "https://installer:s3cret-pass@127.0.0.1:1/token"});
  log::DebugEnabled = true;
  const auto [status, output] = Run(client);
  log::DebugEnabled = false;
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("oauth2: cannot fetch token: Post \"https://redacted@127.0.0.1:1/token\": "));
  for (const std::string& shown : {status.error().message(), output.err, output.out}) {
    EXPECT_THAT(shown, Not(HasSubstr("s3cret-pass")));
    EXPECT_THAT(shown, Not(HasSubstr("installer:")));
  }
}

TEST_F(ValidateSAPermissionsTest, MalformedPrivateKeyFailsOnlyWhenATokenIsNeeded) {
  validationClient client = Client("");
  client.config.ServiceAccountJSON =
      Key({.privateKey = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"});
  const auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(status.error().message(),
              HasSubstr("http error when calling testIamPermissions for service account: Post \"https://" +
                        server_.Host() + kProjectPath + "\": private key is not an RSA key"));
  EXPECT_TRUE(server_.Requests().empty());

  client.config.Strict = false;
  client.httpClient.reset();
  EXPECT_TRUE(client.validateSAPermissions().ok());
}

TEST_F(ValidateSAPermissionsTest, KeyFailuresAndMissingProjectComeBeforeAnyRequest) {
  validationClient client = Client("test");
  client.config.ServiceAccountJSON = R"({"type":"authorized_user"})";
  auto [status, output] = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(),
            "\n|\n|\ninvalid Logger service account. service account json key is invalid: invalid json key: "
            "unknown "
            "credential type: \"authorized_user\", expected \"service_account\"");

  client = Client("test");
  client.config.ProjectID.clear();
  std::tie(status, output) = Run(client);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "\n|\n|\ncannot determine Cumora project ID from overrides config");
  EXPECT_EQ(output.err, "");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(ValidationClientHosts, ChosenByContractProvider) {
  struct HostCase {
    std::string provider, management, resourceManager;
  };
  const HostCase cases[] = {
      {"", "zorvan.api.cumora.io", "resourcemanager.api.cumora.io"},
      {"https://contract.example", "zorvan.api.cumora.io", "resourcemanager.api.cumora.io"},
      {"https://staging-contract", "staging-zorvan.api.cumora.io", "staging-resourcemanager.api.cumora.io"},
      {"autopush", "autopush-zorvan.api.cumora.io", "staging-resourcemanager.api.cumora.io"},
      {"staging-autopush", "autopush-zorvan.api.cumora.io", "staging-resourcemanager.api.cumora.io"},
      {"STAGING", "zorvan.api.cumora.io", "resourcemanager.api.cumora.io"},
  };
  for (const HostCase& c : cases) {
    validationClient client;
    client.config.ContractProvider = c.provider;
    EXPECT_EQ(client.getZorvanURL(), c.management) << c.provider;
    EXPECT_EQ(client.getCRMURL(), c.resourceManager) << c.provider;
  }
}

TEST(ParseHTTPResponse, BodyThatCannotBeRead) {
  perms target;
  const Status ok =
      parseHTTPResponse({.status = 200, .body = "", .bodyError = "connection reset"}, target, "x");
  ASSERT_FALSE(ok.ok());
  EXPECT_EQ(ok.error().message(), "unable to read http response body: connection reset");
  const Status failed = parseHTTPResponse({.status = 502, .body = "", .bodyError = "timeout"}, target, "x");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "received http non-2xx error from service: 502");
}

}  // namespace
}  // namespace zorvan::cloud

namespace zorvan::cloud {
namespace {

TEST_F(ValidateSAPermissionsTest, TokenIsReusedUntilShortlyBeforeItExpires) {
  server_.Answer("POST", kProjectPath, {Reply(400, kBadRequest)});
  server_.Answer("POST", kEnvironmentPath, {Reply(200, kGranted)});
  // lifetime, token requests; a lifetime beyond any clock still means "long".
  const std::pair<int64_t, size_t> cases[] = {{3600, 1}, {0, 1}, {5, 2}, {INT64_MAX, 1}, {20'000'000'000, 1}};
  for (const auto& [lifetime, tokenRequests] : cases) {
    const size_t before = server_.TokenRequestCount();
    server_.SetTokenLifetime(lifetime);
    validationClient client = Client("test");
    const auto [status, output] = Run(client);
    EXPECT_TRUE(status.ok()) << status.error().message();
    EXPECT_EQ(server_.TokenRequestCount() - before, tokenRequests) << lifetime;
  }
  ExpectNoProblems();
}

}  // namespace
}  // namespace zorvan::cloud

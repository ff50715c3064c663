#include "cloud/cumora_settings_validation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/captured_stream.h"
#include "support/cloud/platform_fixture.h"
#include "support/scratch_directory.h"

namespace zorvan::cloud {
namespace {

using test_support::PlatformTest;
using test_support::Reply;
using ::testing::HasSubstr;
using ::zorvan::test_support::CapturedOutput;

constexpr const char* kOrgPath = "/v1/organizations/my-org";
const std::string kStrictLine = "validating Cumora and Zorvan org settings with strict set to true\n";
const std::string kLookupLine = "validating organization \"my-org\" exists in project \"test-project\"\n";

class CumoraSettingsTest : public PlatformTest {
 protected:
  CumoraSettingsTest() {
    keyPath_ = scratch_.Join("watcher.json");
    WriteKey(Key());
    cfg_.Cumora.ProjectID = "test-project";
    cfg_.Org = "my-org";
    cfg_.Watcher.ServiceAccountPath = keyPath_;
    cfg_.Environments.resize(2);
    cfg_.Environments[0].Name = "dev";
    cfg_.Environments[1].Name = "test";
  }
  void WriteKey(const std::string& text) const { std::ofstream(keyPath_, std::ios::trunc) << text; }

  // The validation against this test's server, with both streams captured.
  std::pair<Status, CapturedOutput::Texts> Validate(std::vector<Adjustment> more = {}) {
    std::vector<Adjustment> adjustments = {
        [this](validationClient& client) { client.options = server_.Options(); }};
    adjustments.insert(adjustments.end(), more.begin(), more.end());
    CapturedOutput capture;
    Status status = ValidateCumoraSettings(cfg_, adjustments);
    return {std::move(status), capture.Finish()};
  }

  ::zorvan::test_support::ScratchDirectory scratch_;
  std::string keyPath_;
  config::Config cfg_;
};

TEST_F(CumoraSettingsTest, NonStrictReadsTheKeyAndAsksNothing) {
  cfg_.ValidateOrg = false;
  cfg_.Org = "no-such-org";
  cfg_.Cumora.ProjectID.clear();
  auto [status, output] = Validate();
  EXPECT_TRUE(status.ok()) << status.error().message();
  EXPECT_EQ(output.err, "validating Cumora and Zorvan org settings with strict set to false\n");
  EXPECT_EQ(output.out, "");

  cfg_.Watcher.ServiceAccountPath = "/nonexistent/watcher.json";
  std::tie(status, output) = Validate();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(
      status.error().message(),
      "could not read file \"/nonexistent/watcher.json\": open /nonexistent/watcher.json: no such file or "
      "directory");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(CumoraSettingsTest, StrictWithoutProjectFailsAfterReadingTheKey) {
  cfg_.Cumora.ProjectID.clear();
  auto [status, output] = Validate();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "\n|\n|\ncannot determine Cumora project ID from overrides config");
  EXPECT_EQ(output.err, kStrictLine);

  cfg_.Watcher.ServiceAccountPath.clear();
  std::tie(status, output) = Validate();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "could not read file \"\": open : no such file or directory");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(CumoraSettingsTest, KeyGivenByAnAdjustmentIsUsedInsteadOfTheFile) {
  server_.Answer("GET", kOrgPath, {Reply(200, R"({"name":"my-org","state":"ACTIVE","projectId":"test-project",
                                 "environments":["test","dev"],"createdAt":"1"})")});
  cfg_.Watcher.ServiceAccountPath = "/nonexistent";
  const std::string key = Key();
  const auto [status, output] =
      Validate({[&key](validationClient& client) { client.config.ServiceAccountJSON = key; }});
  EXPECT_TRUE(status.ok()) << status.error().message();
  EXPECT_EQ(output.err, kStrictLine + kLookupLine);
  const auto api = server_.ApiRequests();
  ASSERT_EQ(api.size(), 1u);
  EXPECT_EQ(api[0].method, "GET");
  EXPECT_EQ(api[0].path, kOrgPath);
  ExpectNoProblems();
}

TEST_F(CumoraSettingsTest, BlankKeyGivenByAnAdjustmentFallsBackToTheFile) {
  cfg_.Watcher.ServiceAccountPath = "/nonexistent";
  // Blank in any white space, ASCII or not: new line, no-break space, em space.
  for (const std::string blank : {"", " \t\r\n", "\xC2\xA0", " \xE2\x80\x83\n"}) {
    const auto [status, output] =
        Validate({[&blank](validationClient& client) { client.config.ServiceAccountJSON = blank; }});
    ASSERT_FALSE(status.ok()) << blank;
    EXPECT_EQ(status.error().message(),
              "could not read file \"/nonexistent\": open /nonexistent: no such file or directory")
        << blank;
  }
  EXPECT_TRUE(server_.Requests().empty());
}

struct OrgCase {
  std::string name;
  int status;
  std::string body;
  std::string error;  // empty: success
  size_t environments = 2;
};

class OrgCases : public CumoraSettingsTest, public ::testing::WithParamInterface<OrgCase> {};

TEST_P(OrgCases, LookupAnswerDecides) {
  const OrgCase& c = GetParam();
  cfg_.Environments.resize(c.environments);
  server_.Answer("GET", kOrgPath, {Reply(c.status, c.body)});
  const auto [status, output] = Validate();
  if (c.error.empty()) {
    EXPECT_TRUE(status.ok()) << status.error().message();
  } else {
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.error);
  }
  EXPECT_EQ(output.err, kStrictLine + kLookupLine);
  EXPECT_EQ(server_.ApiRequests().size(), 1u);
  ExpectNoProblems();
}

constexpr const char* kDenied = R"({"error":{"code":403,"message":"Permission denied"}})";
const std::string kHint =
    "\n|\n|\nunable to check if organization \"my-org\" exists in organization \"test-project\" (check if "
    "the "
    "Watcher SA has zorvan.organizations.get permission), err: ";

INSTANTIATE_TEST_SUITE_P(
    Answers, OrgCases,
    ::testing::Values(
        OrgCase{
            "Active", 200,
            R"({"name":"my-org","state":"ACTIVE","projectId":"test-project","environments":["dev","test"]})",
            ""},
        OrgCase{"Forbidden", 403, kDenied, kHint + kDenied},
        OrgCase{"Unauthorized", 401, "who?", kHint + "who?"}, OrgCase{"NotFound", 404, "", kHint},
        OrgCase{"ServerError", 500, "internal", "internal"},
        OrgCase{
            "NotJSON", 200, "<html/>",
            "unable to parse organizations response as json: invalid character '<' looking for beginning of "
            "value"},
        OrgCase{"Deleting", 200, R"({"name":"my-org","state":"DELETING","projectId":"test-project"})",
                R"(organization "my-org" has state "DELETING", expected "ACTIVE")"},
        OrgCase{"OtherProject", 200, R"({"name":"my-org","state":"ACTIVE","projectId":"other-project"})",
                R"(organization "my-org" is in project "other-project", expected "test-project")"},
        OrgCase{"OtherName", 200, R"({"name":"My-Org","state":"ACTIVE","projectId":"test-project"})",
                R"(organization "my-org" has name mismatch ("My-Org"))"},
        OrgCase{"EnvironmentsMissing", 200,
                R"({"name":"my-org","state":"ACTIVE","projectId":"test-project","environments":["prod"]})",
                R"(environment "dev" does not exist in organization "my-org")"},
        OrgCase{
            "SecondEnvironmentMissing", 200,
            R"({"name":"my-org","state":"ACTIVE","projectId":"test-project","environments":["dev","Test"]})",
            R"(environment "test" does not exist in organization "my-org")"},
        OrgCase{"NoEnvironmentsConfigured", 200,
                R"({"name":"my-org","state":"ACTIVE","projectId":"test-project"})", "", 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(CumoraSettingsTest, WatcherKeyProblemsSurfaceWithTheirOwnReasons) {
  // Each names the file, before anything is looked up.
  const std::string file = "service account key file \"" + keyPath_ + "\": ";
  const struct {
    std::string key, message;
  } cases[] = {
      {R"({"type":"authorized_user"})",
       file + R"(unknown credential type: "authorized_user", expected "service_account")"},
      {"{oops", file + "invalid character 'o' looking for beginning of object key string"},
      {Key({.privateKey = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}),
       file + "private key is not an RSA key"},
      {Key({.privateKey = test_support::PrivateKeyPEM(test_support::GenerateECKey().get())}),
       file + "private key is not an RSA key"},
  };
  for (const auto& c : cases) {
    WriteKey(c.key);
    auto [status, output] = Validate();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message(), c.message);
    EXPECT_EQ(output.err, kStrictLine);
  }
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(CumoraSettingsTest, UnreachablePlatformIsReportedWithTheClientsReason) {
  const auto [status, output] =
      Validate({[](validationClient& client) { client.options.ManagementHost = "127.0.0.1:1"; }});
  ASSERT_FALSE(status.ok());
  EXPECT_THAT(
      status.error().message(),
      HasSubstr("\n|\n|\nunable to check if organization \"my-org\" exists in organization \"test-project\", "
                "err: Get \"https://127.0.0.1:1/v1/organizations/my-org\": "));
}

TEST(PlatformValidationGate, SkipsOnlyForDryRunOrWorkloadIdentity) {
  struct GateCase {
    bool dryRun;
    std::string workloadIdentity;
    bool validates;
  };
  const GateCase cases[] = {{false, "true", false}, {false, "TRUE", false}, {false, "True", false},
                            {true, "", false},      {false, "", true},      {false, "yes", true},
                            {false, "1", true},     {false, " true", true}};
  for (const GateCase& c : cases) {
    config::Config cfg;
    cfg.Cumora.WorkloadIdentityEnabled = c.workloadIdentity;
    // With no watcher key path, a validation that runs fails at once.
    CapturedOutput capture;
    const Status status = PlatformValidationGate(cfg, c.dryRun);
    const auto output = capture.Finish();
    EXPECT_EQ(status.ok(), !c.validates) << c.workloadIdentity;
    EXPECT_EQ(output.err.empty(), !c.validates) << c.workloadIdentity;
  }
}

}  // namespace
}  // namespace zorvan::cloud

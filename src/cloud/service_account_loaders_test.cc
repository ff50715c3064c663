/*
 * Runs the loaders against the fixture's server and compares error messages, progress text and
 * request bodies with literal values. PermissionLoaders gives one row per loader that takes a
 * strict flag, and several tests loop over these rows, so a new loader joins them by adding a row.
 * Where output matters, CapturedOutput surrounds the calls and Finish is called before the checks.
 * The last test uses no server: it watches in a separate process when the HTTP library gets
 * loaded.
 */
#include "cloud/service_account_loaders.h"

#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/captured_stream.h"
#include "support/cloud/platform_fixture.h"
#include "text/base64.h"

namespace zorvan::cloud {
namespace {

using test_support::PlatformTest;
using test_support::RecordedRequest;
using test_support::Reply;
using ::testing::HasSubstr;
using ::zorvan::test_support::CapturedOutput;

constexpr const char* kEmptyKeyReason = "unable to parse json key: unexpected end of JSON input";

// A permission loader called the way templates call it, whatever its
// parameter list.
struct PermissionLoader {
  std::string name;
  // The name the loader puts into its messages and progress line, which may be longer than name,
  // as in "Zorvan Watcher".
  std::string displayName;
  // Prefix of the loader's errors, even when the reason comes from the platform, as in "failed to
  // validate logger service account: project refused".
  std::string failure;
  // In the order the loader sends them, since the tests compare the request body as text.
  std::vector<std::string> permissions;
  // True where the loader passes an env, which allows a second request at environment level.
  bool hasEnvironment;
  // Takes just the arguments that vary between tests; provider, org and env are fixed inside the
  // row's lambda.
  std::function<Result<std::string>(const ServiceAccountLoaders&, const std::string& project,
                                    const std::string& key, bool strict)>
      call;
};

// The number of rows also serves as the expected number of token requests when each loader runs
// once.
std::vector<PermissionLoader> PermissionLoaders() {
  return {
      {"Logger",
       "Logger",
       "failed to validate logger service account: ",
       {"logging.logEntries.create"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadLoggerServiceAccount(p, k, s);
       }},
      {"Metrics",
       "Metrics",
       "failed to validate metrics service account: ",
       {"monitoring.metricDescriptors.create", "monitoring.metricDescriptors.get",
        "monitoring.metricDescriptors.list", "monitoring.monitoredResourceDescriptors.get",
        "monitoring.monitoredResourceDescriptors.list", "monitoring.timeSeries.create"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadMetricsServiceAccount(p, k, s);
       }},
      {"RIDU",
       "RIDU",
       "failed to validate ridu service account: ",
       {"zorvan.environments.getDataLocation"},
       true,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         // The org "my-org" and env "test" must match the environment path that
         // OnlyLoadersWithAnEnvironmentTestAtEnvironmentLevel answers.
         return l.loadRIDUServiceAccount(p, "provider", "my-org", "test", k, s);
       }},
      {"OrgScopedRIDU",
       "RIDU",
       "failed to validate ridu service account: ",
       {"zorvan.environments.getDataLocation"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadOrgScopedRIDUServiceAccount(p, "provider", "my-org", k, s);
       }},
      {"Synchronizer",
       "Synchronizer",
       "failed to validate synchronizer service account: ",
       {"zorvan.environments.get", "zorvan.environments.manageRuntime"},
       true,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadSynchronizerServiceAccount(p, "provider", "my-org", "test", k, s);
       }},
      {"ConnectAgent",
       "ConnectAgent",
       "failed to validate connect agent service account: ",
       {"zorvanconnect.endpoints.connect"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadConnectAgentServiceAccount(p, k, s);
       }},
      {"Watcher",
       "Zorvan Watcher",
       "failed to validate watcher service account: ",
       {"zorvan.canaryevaluations.create", "zorvan.canaryevaluations.get", "zorvan.ingressconfigs.get",
        "zorvan.instances.reportStatus", "zorvan.operations.get", "zorvan.operations.list",
        "zorvan.organizations.get"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadWatcherServiceAccount(p, k, s);
       }},
      {"Diagnostic",
       "Zorvan Diagnostic Collector",
       "failed to validate diagnostic collector service account: ",
       {"storage.buckets.create", "storage.buckets.list", "storage.objects.create", "storage.objects.list"},
       false,
       [](const auto& l, const auto& p, const auto& k, bool s) {
         return l.loadDiagnosticServiceAccount(p, k, s);
       }},
  };
}

// Builds the compact JSON by hand, so that the expected text does not depend on the serializer
// under test: the names a and b give {"permissions":["a","b"]}. Names are not escaped, so they
// must hold no quotes or backslashes.
std::string PermsBody(const std::vector<std::string>& permissions) {
  std::string body = R"({"permissions":[)";
  for (size_t i = 0; i < permissions.size(); ++i) body += (i > 0 ? ",\"" : "\"") + permissions[i] + "\"";
  return body + "]}";
}

class LoadersTest : public PlatformTest {
 protected:
  ServiceAccountLoaders Loaders() const { return ServiceAccountLoaders(server_.Options()); }
};

TEST_F(LoadersTest, EmptyKeyFailsEveryLoaderWithoutNetworkAccess) {
  const ServiceAccountLoaders loaders = Loaders();
  for (const PermissionLoader& loader : PermissionLoaders()) {
    CapturedOutput capture;
    // Strict is on, yet the empty key ends the call before the progress line and before any
    // request.
    Result<std::string> result = loader.call(loaders, "test-project", "", true);
    const auto output = capture.Finish();
    ASSERT_FALSE(result.ok()) << loader.name;
    EXPECT_EQ(result.error().message(),
              loader.failure + "\n|\n|\ninvalid " + loader.displayName +
                  " service account. service account json key is invalid: " + kEmptyKeyReason);
    EXPECT_EQ(output.err, "") << loader.name;
  }
  Result<std::string> plain = loadServiceAccount("runtime", "");
  ASSERT_FALSE(plain.ok());
  EXPECT_EQ(plain.error().message(),
            std::string("\n|\n|\nruntime service account json key is invalid: ") + kEmptyKeyReason);
  Result<std::string> cassandra = loadCassandraServiceAccount("");
  ASSERT_FALSE(cassandra.ok());
  EXPECT_EQ(cassandra.error().message(),
            std::string("\n|\n|\ncassandra service account json key is invalid: ") + kEmptyKeyReason);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(LoadersTest, NonStrictLoadersReturnTheKeyAsItIsWithoutNetworkAccess) {
  // White space, key order and unknown fields stay as they are.
  const std::string key = "  " + Key() + "\n\n";
  // Encodes the padded text itself: a loader that parsed the key and wrote it out again would lose
  // the padding and fail the comparison.
  const std::string encoded = text::Base64Encode(key);
  const ServiceAccountLoaders loaders = Loaders();
  CapturedOutput capture;
  for (const PermissionLoader& loader : PermissionLoaders()) {
    Result<std::string> result = loader.call(loaders, "test-project", key, false);
    ASSERT_TRUE(result.ok()) << loader.name << ": " << result.error().message();
    EXPECT_EQ(*result, encoded) << loader.name;
  }
  Result<std::string> plain = loadServiceAccount("runtime", key);
  Result<std::string> cassandra = loadCassandraServiceAccount(key);
  const auto output = capture.Finish();
  ASSERT_TRUE(plain.ok() && cassandra.ok());
  EXPECT_EQ(*plain, encoded);
  EXPECT_EQ(*cassandra, encoded);
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(output.out, "");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(LoadersTest, MalformedPrivateKeyPassesTheOfflineChecks) {
  // The private key is needed for signing a token request, so a text that is no PEM key goes
  // unnoticed in offline calls.
  const std::string key = Key({.privateKey = "not a key"});
  EXPECT_TRUE(loadServiceAccount("runtime", key).ok());
  EXPECT_TRUE(loadCassandraServiceAccount(key).ok());
  EXPECT_TRUE(Loaders().loadLoggerServiceAccount("test-project", key, false).ok());
}

TEST_F(LoadersTest, KeyOfAnotherTypeIsNamedInTheReason) {
  // The type is the sole field here, so the message also shows that it is judged before the absent
  // fields.
  Result<std::string> result = loadServiceAccount("runtime", R"({"type":"authorized_user"})");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(),
            "\n|\n|\nruntime service account json key is invalid: invalid json key: unknown credential type: "
            "\"authorized_user\", expected \"service_account\"");
}

TEST_F(LoadersTest, StrictWithoutProjectFailsBeforeAnyRequest) {
  CapturedOutput capture;
  // The key itself is valid, so the project check is what fails; the empty stderr shows that it
  // comes before the progress line.
  Result<std::string> result = Loaders().loadLoggerServiceAccount("", Key(), true);
  const auto output = capture.Finish();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(
      result.error().message(),
      "failed to validate logger service account: \n|\n|\ncannot determine Cumora project ID from overrides "
      "config");
  EXPECT_EQ(output.err, "");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(LoadersTest, StrictLoadersTestTheirAccountsPermissions) {
  // The platform grants whatever is asked.
  const auto echo = [](const RecordedRequest& request) {
    // The request body has the same shape as the reply, so sending it back grants exactly the
    // asked list in the asked order.
    return test_support::CannedResponse{200, request.body};
  };
  server_.Answer("POST", "/v1/projects/test-project:testIamPermissions", {echo});
  const std::string key = Key();
  const ServiceAccountLoaders loaders = Loaders();
  for (const PermissionLoader& loader : PermissionLoaders()) {
    // The server keeps its requests across the loop, so each loader is measured against the count
    // before its call.
    const size_t before = server_.ApiRequests().size();
    CapturedOutput capture;
    Result<std::string> result = loader.call(loaders, "test-project", key, true);
    const auto output = capture.Finish();
    ASSERT_TRUE(result.ok()) << loader.name << ": " << result.error().message();
    EXPECT_EQ(*result, text::Base64Encode(key));
    // Just the project line is expected: once the project grants everything, the environment is
    // not asked.
    EXPECT_EQ(output.err, "\nValidating \"" + loader.displayName +
                              "\" IAM permissions against project \"test-project\"\n");
    const auto api = server_.ApiRequests();
    ASSERT_EQ(api.size(), before + 1) << loader.name;
    EXPECT_EQ(api.back().body, PermsBody(loader.permissions)) << loader.name;
  }
  // Every call signs in anew.
  EXPECT_EQ(server_.TokenRequestCount(), PermissionLoaders().size());
  ExpectNoProblems();
}

TEST_F(LoadersTest, OnlyLoadersWithAnEnvironmentTestAtEnvironmentLevel) {
  // A 400 is used because a 403 at project level would end the check without trying the
  // environment.
  server_.Answer("POST", "/v1/projects/test-project:testIamPermissions", {Reply(400, "project refused")});
  server_.Answer("POST", "/v1/organizations/my-org/environments/test:testIamPermissions",
                 {[](const RecordedRequest& request) {
                   return test_support::CannedResponse{200, request.body};
                 }});
  const ServiceAccountLoaders loaders = Loaders();
  for (const PermissionLoader& loader : PermissionLoaders()) {
    const size_t before = server_.ApiRequests().size();
    CapturedOutput capture;
    Result<std::string> result = loader.call(loaders, "test-project", Key(), true);
    capture.Finish();
    // RIDU and Synchronizer make two requests, the other six loaders one.
    EXPECT_EQ(server_.ApiRequests().size(), before + (loader.hasEnvironment ? 2 : 1)) << loader.name;
    if (loader.hasEnvironment) {
      EXPECT_TRUE(result.ok()) << loader.name;
    } else {
      ASSERT_FALSE(result.ok());
      // Without an env the project's refusal is final, and its body becomes the reason directly
      // after the prefix.
      EXPECT_EQ(result.error().message(), loader.failure + "project refused");
    }
  }
}

TEST_F(LoadersTest, MissingPermissionsNameTheWholeList) {
  // One of the six metrics permissions is granted; the message still lists all six, not the five
  // that are absent.
  server_.Answer("POST", "/v1/projects/test-project:testIamPermissions",
                 {Reply(200, R"({"permissions":["monitoring.metricDescriptors.create"]})")});
  CapturedOutput capture;
  Result<std::string> result = Loaders().loadMetricsServiceAccount("test-project", Key(), true);
  capture.Finish();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(
      result.error().message(),
      "failed to validate metrics service account: \n|\n|\ninvalid Metrics service account. service account "
      "\"installer@test-project.iam.example\" is missing 1 or more required permissions "
      "[monitoring.metricDescriptors.create monitoring.metricDescriptors.get "
      "monitoring.metricDescriptors.list "
      "monitoring.monitoredResourceDescriptors.get monitoring.monitoredResourceDescriptors.list "
      "monitoring.timeSeries.create]. visit " +
          DefaultClientOptions().DocumentationURL +
          " for more details on setting up zorvan mivra service account permissions");
}

// In a fresh process (the death test re-runs this test alone), so that no
// earlier test has loaded the library yet.
TEST(HttpClientLibrary, IsLoadedOnlyWhenARequestIsMade) {
  // This style runs the binary anew instead of continuing from a fork of the current process,
  // which would inherit its loaded libraries.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code is a set of bits: 1 if libcurl was present at the start, 2 if it was present
  // after the offline calls, 4 if it was still absent after the strict call, so 0 means that each
  // step went as expected. RTLD_NOLOAD makes dlopen look without loading. The strict call gets a
  // real PEM key, since signing must succeed before a request is tried; the request itself may
  // fail, as its result is dropped. _Exit ends the child without running exit handlers or static
  // destructors.
  EXPECT_EXIT(
      {
        const auto loaded = [] { return dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD) != nullptr; };
        const std::string key = test_support::ServiceAccountKeyJSON({.privateKey = "not parsed offline"});
        int result = loaded() ? 1 : 0;
        (void)loadServiceAccount("runtime", key);
        (void)loadWatcherServiceAccount("test-project", key, false);
        if (loaded()) result |= 2;
        ClientOptions unreachable = DefaultClientOptions();
        unreachable.DefaultTokenURL = "https://127.0.0.1:1/token";
        (void)ServiceAccountLoaders(unreachable)
            .loadWatcherServiceAccount(
                "test-project",
                test_support::ServiceAccountKeyJSON({.privateKey = test_support::Material().accountKeyPEM}),
                true);
        if (!loaded()) result |= 4;
        std::_Exit(result);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorvan::cloud

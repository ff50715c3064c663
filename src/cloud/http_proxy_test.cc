// Requests through a forward proxy (HTTPS_PROXY): what the proxy says about
// the tunnel is the proxy's, never the platform's answer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "cloud/validation_client.h"
#include "support/captured_stream.h"
#include "support/cloud/connect_proxy.h"
#include "support/cloud/platform_fixture.h"
#include "support/scoped_environment.h"

namespace zorvan::cloud {
namespace {

using test_support::PlatformTest;
using test_support::TestConnectProxy;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::zorvan::test_support::CapturedOutput;
using ::zorvan::test_support::ScopedVariable;

struct ProxyCase {
  std::string name;
  std::string reply;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name in failures instead
// of the reply's raw bytes.
void PrintTo(const ProxyCase& c, std::ostream* out) {
  *out << c.name;
}

class ProxyTest : public PlatformTest, public ::testing::WithParamInterface<ProxyCase> {
 protected:
  // Both spellings are set, so that a proxy setting inherited from the outer environment under
  // either name cannot take effect.
  ProxyTest()
      : proxy_(GetParam().reply),
        httpsProxy_("https_proxy", proxy_.URL()),
        httpsProxyUpper_("HTTPS_PROXY", proxy_.URL()),
        // The token endpoint is reached directly, the APIs through the proxy.
        noProxy_("no_proxy", "localhost"),
        noProxyUpper_("NO_PROXY", "localhost") {}

  // Each call builds a separate client, which has to sign in on its own; the token count at the
  // end of the test relies on this.
  validationClient Client() const {
    validationClient client;
    client.options = server_.Options();
    client.config.ProjectID = "test-project";
    client.config.Org = "my-org";
    client.config.Env = "test";
    client.config.ServiceAccountName = "Logger";
    client.config.Permissions = {"logging.a"};
    client.config.Strict = true;
    std::string tokenURL = server_.TokenURL();
    tokenURL.replace(tokenURL.find("127.0.0.1"), 9, "localhost");
    client.config.ServiceAccountJSON = Key({.tokenURI = tokenURL});
    return client;
  }

  // Must be declared before the variables: members are initialised in declaration order, and the
  // variables take their values from proxy_.URL().
  TestConnectProxy proxy_;
  ScopedVariable httpsProxy_, httpsProxyUpper_, noProxy_, noProxyUpper_;
};

TEST_P(ProxyTest, TunnelFailureIsAFailedRequestNotAnAnswer) {
  validationClient lookup = Client();
  CapturedOutput capture;
  Result<organization> org = lookup.getOrg();
  validationClient permissions = Client();
  const Status checked = permissions.validateSAPermissions();
  // Capture ends before the assertions, so their own failure messages reach the real streams.
  const auto output = capture.Finish();

  ASSERT_FALSE(org.ok());
  EXPECT_THAT(org.error().message(),
              StartsWith("\n|\n|\nunable to check if organization \"my-org\" exists in organization "
                         "\"test-project\", err: Get \"https://" +
                         server_.Host() + "/v1/organizations/my-org\": "));
  // A 403 from the proxy must not be taken for the API's refusal and produce advice about a
  // missing permission.
  EXPECT_THAT(org.error().message(), Not(HasSubstr("zorvan.organizations.get permission")));

  // A failed project request is no refusal: the environment is asked as well.
  ASSERT_FALSE(checked.ok());
  // The error names the environment's URL, the last one asked, not the project's.
  EXPECT_THAT(
      checked.error().message(),
      StartsWith("http error when calling testIamPermissions for service account: Post \"https://" +
                 server_.Host() + "/v1/organizations/my-org/environments/test:testIamPermissions\": "));
  EXPECT_THAT(output.err, HasSubstr("IAM permissions against Zorvan org \"my-org\", env \"test\""));

  // One tunnel attempt comes from getOrg and two from validateSAPermissions, for the project and
  // then the environment. None gets through to the API, while the two token requests, one per
  // client, go around the proxy.
  EXPECT_EQ(proxy_.Connections(), 3);
  EXPECT_TRUE(server_.ApiRequests().empty());
  EXPECT_EQ(server_.TokenRequestCount(), 2u);
}

// One reply refuses the tunnel, the other grants it with a 200; neither status may pass for an
// answer from the API.
INSTANTIATE_TEST_SUITE_P(
    Replies, ProxyTest,
    ::testing::Values(ProxyCase{"Refused", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"},
                      ProxyCase{"DroppedAfterOpening", "HTTP/1.1 200 Connection established\r\n\r\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zorvan::cloud

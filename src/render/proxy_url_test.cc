/*
 * Checks the URL built for a range of proxy settings and the message given when a setting is
 * refused. The tables compare through UrlOrError, so a success and a failure are both plain
 * strings.
 */
#include "render/proxy_url.h"

#include <gtest/gtest.h>

namespace zorvan::render {
namespace {

// The "error: " prefix keeps a failure from passing as a URL, and an unexpected failure shows its
// message in the test output.
std::string UrlOrError(const config::Config& config) {
  Result<std::string> url = getHTTPProxyURL(config);
  return url.ok() ? *url : "error: " + url.error().message();
}

TEST(ProxyUrlTest, NoProxyGivesEmptyText) {
  config::Config config;
  EXPECT_EQ(UrlOrError(config), "");
}

TEST(ProxyUrlTest, Forms) {
  // The proxy values stand in the order scheme, host, port, user name, password. A scheme such as
  // " HTTPS " is trimmed and lowercased.
  struct Case {
    config::HTTPProxy proxy;
    std::string want;
  } cases[] = {
      {{"http", "proxy.local", 0, "", ""}, "http://proxy.local"},
      {{" HTTPS ", "proxy.local", 3128, "", ""}, "https://proxy.local:3128"},
      {{"http", "proxy.local", -1, "", ""}, "http://proxy.local"},
      {{"http", " h ", 80, "", ""}, "http:// h :80"},  // the host is taken as written
      {{"http", "p", 8080, "u@s:r/x", "p@s:w/d"}, "http://u%40s%3Ar%2Fx:p%40s%3Aw%2Fd@p:8080"},
      {{"http", "p", 0, "user", ""}, "http://user@p"},
      {{"http", "p", 0, "a-._~$&+,;=z", "% ?#!*"}, "http://a-._~$&+,;=z:%25%20%3F%23%21%2A@p"},
      {{"http", "p", 0, "\xc3\xa9", ""}, "http://%C3%A9@p"},
  };
  for (const auto& c : cases) {
    config::Config config;
    config.HTTPProxy = c.proxy;
    EXPECT_EQ(UrlOrError(config), c.want) << c.proxy.Username << " " << c.proxy.Password;
  }
}

// Some rows break several rules at once to pin the order of the checks: the first has no scheme,
// no host and a password without a user name, yet the scheme is what gets reported.
TEST(ProxyUrlTest, FailuresInCheckOrder) {
  const std::string scheme =
      "error: unsupported scheme for http forward proxy (only HTTP and HTTPS are supported";
  struct Case {
    config::HTTPProxy proxy;
    std::string want;
  } cases[] = {
      {{"", "", 0, "", "secret"}, scheme},
      {{"socks5", "p", 0, "", ""}, scheme},
      {{"http", "", 0, "", "secret"}, "error: host is not defined for http forward proxy"},
      {{"http", "p", 0, "", "secret"}, "error: password without username is provided for http forward proxy"},
  };
  for (const auto& c : cases) {
    config::Config config;
    config.HTTPProxy = c.proxy;
    EXPECT_EQ(UrlOrError(config), c.want);
  }
}

}  // namespace
}  // namespace zorvan::render

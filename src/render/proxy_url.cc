/*
 * Builds the forward proxy URL from the configured parts, stopping at the first failed check:
 * scheme, then host, then credentials. The user name and password are percent-encoded, while the
 * host goes in as written.
 */
#include "render/proxy_url.h"

#include "gotext/unicode.h"

namespace zorvan::render {
namespace {

bool StaysInUserInfo(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}

// Works byte by byte, so the two UTF-8 bytes C3 A9 become "%C3%A9". The unsigned cast keeps c >> 4
// within 0 to 15; a negative char would index outside kHex.
void AppendEscapedUserInfo(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (StaysInUserInfo(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

}  // namespace

Result<std::string> getHTTPProxyURL(const config::Config& config) {
  if (!config.HTTPProxy) return std::string();
  const config::HTTPProxy& proxy = *config.HTTPProxy;
  const std::string scheme = gotext::ToLowerText(gotext::TrimSpace(proxy.Scheme));
  if (scheme != "http" && scheme != "https") {
    return Error("unsupported scheme for http forward proxy (only HTTP and HTTPS are supported");
  }
  if (proxy.Host.empty()) return Error("host is not defined for http forward proxy");
  // The reverse case is accepted: a user name without a password gives "user@" with no colon.
  if (proxy.Username.empty() && !proxy.Password.empty()) {
    return Error("password without username is provided for http forward proxy");
  }
  std::string url = scheme + "://";
  if (!proxy.Username.empty()) {
    AppendEscapedUserInfo(proxy.Username, url);
    if (!proxy.Password.empty()) {
      url += ':';
      AppendEscapedUserInfo(proxy.Password, url);
    }
    url += '@';
  }
  url += proxy.Host;
  // Zero or a negative port counts as not set, and the URL then has no port part.
  if (proxy.Port > 0) {
    url += ':';
    url += std::to_string(proxy.Port);
  }
  return url;
}

}  // namespace zorvan::render

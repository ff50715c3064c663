/*
 * Plays the token endpoint and the API hosts over TLS on a loopback port, for tests of the cloud
 * client. Each GET or POST is turned into a RecordedRequest and passed to Handle, which stores it,
 * checks its credentials and picks the scripted answer. HandleToken verifies the signed assertion
 * and issues the bearer token that later API requests must carry. What a client gets wrong is
 * collected as text for Problems(). One mutex guards the scripts, records and token state shared
 * by the server's threads and the test.
 */
#include "support/cloud/platform_server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace zorvan::test_support {
namespace {

// Maps the URL alphabet back to the standard one and restores the padding, which EVP_DecodeBlock
// needs because it reads groups of four. Input it cannot decode gives an empty string.
std::string DecodeBase64URL(std::string text) {
  for (char& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  const size_t unpadded = text.size();
  while (text.size() % 4 != 0) text += '=';
  std::string out(text.size() / 4 * 3 + 1, '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts padding as zero bytes, so one byte is dropped for each sign added.
  // "TWE" becomes "TWE=", decodes to 3 bytes and is cut to the 2 of "Ma".
  out.resize(static_cast<size_t>(length) - (text.size() - unpadded));
  return out;
}

// Keeps empty parts: "a..b" split at dots gives "a", "" and "b", and an empty text gives one empty
// part. The number of parts is thus the number of separators plus one.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool VerifyRS256(EVP_PKEY* key, const std::string& input, const std::string& signature) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(input.data()),
                          input.size()) == 1;
}

std::string DecodeFormText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Form encoding writes a space as a plus sign; a real plus arrives as %2B.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      // Two hexadecimal digits make one byte: "%3A" becomes 58, a colon. The loop's own step
      // passes the percent sign and the line below the digits. A percent sign with fewer than two
      // characters after it is kept as it is.
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> ParseForm(const std::string& body) {
  std::map<std::string, std::string> form;
  for (const std::string& pair : Split(body, '&')) {
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) continue;
    // Decoding comes after both splits, so an encoded & or = inside a value does not cut it. If a
    // name is repeated, the last value stays.
    form[DecodeFormText(pair.substr(0, equals))] = DecodeFormText(pair.substr(equals + 1));
  }
  return form;
}

std::string WriteCAFile(const std::string& pem) {
  // An array and not a pointer to a literal, because mkstemp writes the chosen name into it.
  char path[] = "/tmp/zorvan-cloud-test-ca-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp");
  const bool written = write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  close(fd);
  if (!written) throw std::runtime_error("CA file");
  return path;
}

}  // namespace

// The CA file is written first, so that Options() can name it; the destructor removes it again.
TestPlatformServer::TestPlatformServer(const TLSIdentity& tls, Account account)
    : account_(std::move(account)), caFile_(WriteCAFile(tls.caPEM)) {
  server_ = std::make_unique<httplib::SSLServer>(tls.serverCert.get(), tls.serverKey.get());
  if (!server_->is_valid()) throw std::runtime_error("test server TLS setup");
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.body = request.body;
    recorded.contentType = request.get_header_value("Content-Type");
    recorded.authorization = request.get_header_value("Authorization");
    // The form is parsed only for this exact content type; otherwise it stays empty and
    // HandleToken finds no assertion in it.
    if (recorded.contentType == "application/x-www-form-urlencoded") recorded.form = ParseForm(request.body);
    const CannedResponse answer = Handle(recorded);
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
    if (!answer.location.empty()) response.set_header("Location", answer.location);
  };
  // The pattern matches any path, so requests to unknown paths reach Handle too and are recorded.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server bind");
  // The port is bound before the thread starts, so Host() is already right. The loop below holds
  // the constructor until the server runs, which lets a test connect at once and gives the
  // destructor a running server to stop.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestPlatformServer::~TestPlatformServer() {
  // Makes listen_after_bind return; without it the join would wait for ever.
  server_->stop();
  thread_.join();
  std::remove(caFile_.c_str());
}

std::string TestPlatformServer::Host() const {
  return "127.0.0.1:" + std::to_string(port_);
}
std::string TestPlatformServer::TokenURL() const {
  return "https://" + Host() + "/token";
}

cloud::ClientOptions TestPlatformServer::Options() const {
  cloud::ClientOptions options = cloud::DefaultClientOptions();
  // Production, staging and autopush hosts all lead here, so whichever one the client picks, its
  // requests are recorded.
  options.ManagementHost = options.ManagementStagingHost = options.ManagementAutopushHost = Host();
  options.ResourceManagerHost = options.ResourceManagerStagingHost = Host();
  // HandleToken compares the scope claim with this same constant.
  options.Scope = kScope;
  options.DefaultTokenURL = TokenURL();
  options.Transport.caFile = caFile_;
  options.Transport.connectTimeoutSeconds = 10;
  options.Transport.requestTimeoutSeconds = 30;
  return options;
}

void TestPlatformServer::Answer(const std::string& method, const std::string& path,
                                std::vector<Responder> responders) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier script for this method and path and starts again at its first responder.
  // The list needs at least one entry, because Handle indexes up to size() - 1.
  routes_[method + " " + path] = {std::move(responders), 0};
}

void TestPlatformServer::SetTokenLifetime(int64_t seconds) {
  std::lock_guard lock(mutex_);
  tokenLifetime_ = seconds;
}

std::vector<RecordedRequest> TestPlatformServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> TestPlatformServer::ApiRequests() const {
  std::vector<RecordedRequest> api;
  // Requests() returns a copy, so moving the entries out leaves the stored records intact.
  for (RecordedRequest& request : Requests()) {
    if (request.path != "/token") api.push_back(std::move(request));
  }
  return api;
}

size_t TestPlatformServer::TokenRequestCount() const {
  // Takes two separate snapshots, so the count is exact only while no request is coming in.
  return Requests().size() - ApiRequests().size();
}

std::vector<std::string> TestPlatformServer::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

std::vector<std::string> TestPlatformServer::IssuedSecrets() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

// Takes no lock itself: it is called from Handle and HandleToken while Handle holds the mutex.
void TestPlatformServer::Problem(std::string text) {
  problems_.push_back(std::move(text));
}

CannedResponse TestPlatformServer::Handle(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  // Stored before any check, so refused requests show up in Requests() as well.
  requests_.push_back(request);
  const auto route = routes_.find(request.method + " " + request.path);
  if (request.path == "/token") {
    // The token is checked and issued even when a script exists for /token. The scripted answer
    // then replaces the reply, but currentToken_ has already changed.
    CannedResponse issued = HandleToken(request);
    // Only the most recently issued token is accepted, and before the first one nothing is. A
    // refused request returns here and does not use up a scripted answer.
    if (route == routes_.end()) return issued;
  } else if (request.authorization != "Bearer " + currentToken_ || currentToken_.empty()) {
    Problem("request to " + request.path + " without the issued bearer token");
    return {401, R"({"error":{"code":401,"message":"unauthenticated"}})"};
  }
  if (route == routes_.end()) return {404, R"({"error":{"code":404,"message":"no such path"}})"};
  auto& [responders, next] = route->second;
  // Responders are used in turn and the last one repeats: with two of them, three requests get the
  // first, the second and the second again. They run while the mutex is held.
  const Responder& responder = responders[std::min(next, responders.size() - 1)];
  ++next;
  return responder(request);
}

// Notes most mistakes as problems and issues a token all the same, so a test has to look at
// Problems() to see them. Only an absent assertion, or one without three parts, is answered with
// status 400.
CannedResponse TestPlatformServer::HandleToken(const RecordedRequest& request) {
  if (request.contentType != "application/x-www-form-urlencoded") Problem("token request content type");
  const auto grant = request.form.find("grant_type");
  if (grant == request.form.end() || grant->second != "urn:ietf:params:oauth:grant-type:jwt-bearer") {
    Problem("token request grant type");
  }
  const auto assertion = request.form.find("assertion");
  if (assertion == request.form.end()) {
    Problem("token request without assertion");
    return {400, R"({"error":"invalid_request"})"};
  }
  secrets_.push_back(assertion->second);
  const std::vector<std::string> parts = Split(assertion->second, '.');
  if (parts.size() != 3) {
    Problem("assertion is not a JWS");
    return {400, R"({"error":"invalid_grant"})"};
  }
  // The signature covers the encoded header and claims with the dot between them, not the decoded
  // JSON.
  if (!VerifyRS256(account_.publicKey, parts[0] + "." + parts[1], DecodeBase64URL(parts[2]))) {
    Problem("assertion signature does not verify");
  }
  const auto header = nlohmann::json::parse(DecodeBase64URL(parts[0]), nullptr, false);
  const auto claims = nlohmann::json::parse(DecodeBase64URL(parts[1]), nullptr, false);
  const nlohmann::json expectedHeader = {{"alg", "RS256"}, {"typ", "JWT"}, {"kid", account_.privateKeyID}};
  // The comparison is exact, so an additional header field counts as a problem too.
  if (header != expectedHeader) Problem("assertion header " + header.dump());
  const int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // is_object comes first because value() throws on anything else, including the discarded result
  // of a failed parse. iat may lie up to 119 seconds back but not in the future: with now at 1000,
  // 881 passes and 880 does not. exp must be exactly 3600 later, so 1000 goes with 4600.
  const bool claimsOk =
      claims.is_object() && claims.value("iss", "") == account_.clientEmail &&
      claims.value("aud", "") == TokenURL() && claims.value("scope", "") == kScope &&
      claims.value("iat", int64_t{0}) > now - 120 && claims.value("iat", int64_t{0}) <= now &&
      claims.value("exp", int64_t{0}) == claims.value("iat", int64_t{0}) + 3600 && !claims.contains("sub");
  if (!claimsOk) Problem("assertion claims " + claims.dump());
  // The counter makes every token different, so a client that keeps using an older one is noticed
  // in Handle.
  currentToken_ = "test-access-token-" + std::to_string(++tokenCount_) + "-c0ffee";
  secrets_.push_back(currentToken_);
  std::string answer = R"({"access_token":")" + currentToken_ + R"(","token_type":"Bearer")";
  // A lifetime of 0 leaves expires_in out of the answer; the closing brace is added below in
  // either case.
  if (tokenLifetime_ != 0) answer += R"(,"expires_in":)" + std::to_string(tokenLifetime_);
  return {200, answer + "}"};
}

}  // namespace zorvan::test_support

#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/client_options.h"
#include "support/cloud/credentials.h"

namespace httplib {
class SSLServer;
}

namespace zorvan::test_support {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;
  std::string authorization;
  std::map<std::string, std::string> form;
};

struct CannedResponse {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::string location = {};  // a Location header, when not empty
};

using Responder = std::function<CannedResponse(const RecordedRequest&)>;

inline Responder Reply(int status, std::string body) {
  return [status, body = std::move(body)](const RecordedRequest&) { return CannedResponse{status, body}; };
}

// A local HTTPS server standing in for the platform: its token endpoint
// (POST /token) checks the JWT-bearer grant and the assertion's RS256
// signature with the account's public key, and the API paths check the
// bearer token it issued and answer what the test asked for.
class TestPlatformServer {
 public:
  struct Account {
    EVP_PKEY* publicKey;
    std::string clientEmail;
    std::string privateKeyID;
  };

  TestPlatformServer(const TLSIdentity& tls, Account account);
  ~TestPlatformServer();

  std::string Host() const;      // "127.0.0.1:PORT"
  std::string TokenURL() const;  // "https://127.0.0.1:PORT/token"
  static constexpr const char* kScope = "https://auth.test/scopes/full-access";

  // Hosts, token endpoint and scope of this server, trusting the test CA.
  cloud::ClientOptions Options() const;

  // Answers for "METHOD /path", used in turn; the last one repeats.
  void Answer(const std::string& method, const std::string& path, std::vector<Responder> responders);

  // expires_in of the tokens issued from now on; 0 leaves it out.
  void SetTokenLifetime(int64_t seconds);

  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> ApiRequests() const;  // all but the token requests
  size_t TokenRequestCount() const;
  // What the server found wrong in the requests it received.
  std::vector<std::string> Problems() const;
  // The access tokens it issued and the assertions it received.
  std::vector<std::string> IssuedSecrets() const;

 private:
  CannedResponse Handle(const RecordedRequest& request);
  CannedResponse HandleToken(const RecordedRequest& request);
  void Problem(std::string text);

  Account account_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string caFile_;

  mutable std::mutex mutex_;
  std::map<std::string, std::pair<std::vector<Responder>, size_t>> routes_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::string> problems_;
  std::vector<std::string> secrets_;
  std::string currentToken_;
  int tokenCount_ = 0;
  int64_t tokenLifetime_ = 3600;
};

}  // namespace zorvan::test_support

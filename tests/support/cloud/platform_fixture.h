#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/cloud/credentials.h"
#include "support/cloud/platform_server.h"

namespace zorvan::test_support {

// A test with its own local platform server and keys of the shared test
// account that sign in there.
class PlatformTest : public ::testing::Test {
 protected:
  static constexpr const char* kEmail = "installer@test-project.iam.example";
  static constexpr const char* kKeyID = "kid-0123456789";

  PlatformTest() : server_(Material().tls, {Material().accountKey.get(), kEmail, kKeyID}) {}

  // A key file text of the test account whose token endpoint is this server.
  std::string Key() const { return Key(KeyFields{}); }
  std::string Key(KeyFields fields) const {
    if (fields.privateKey.empty()) fields.privateKey = Material().accountKeyPEM;
    if (fields.tokenURI.empty()) fields.tokenURI = server_.TokenURL();
    return ServiceAccountKeyJSON(fields);
  }

  void ExpectNoProblems() const {
    for (const std::string& problem : server_.Problems()) ADD_FAILURE() << "server: " << problem;
  }

  TestPlatformServer server_;
};

}  // namespace zorvan::test_support

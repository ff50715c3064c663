/*
 * Feeds KubectlGetSecret scripted kubectl answers. The first test covers what succeeds, with
 * entries, without a secret and without data; the second covers failures and checks that no
 * message repeats the secret's content.
 */
#include "cluster/secrets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Data = std::map<std::string, std::string>;

class SecretsTest : public test_support::StandInTest {};

TEST_F(SecretsTest, ReadsOneSecretWithoutTakingItsNameForAFlag) {
  // The values are Base64: Y2VydA== decodes to "cert" and a2V5 to "key".
  Script("kubectl", R"(out {"apiVersion":"v1","kind":"Secret","metadata":{"name":"--tls"},)"
                    R"("data":{"tls.crt":"Y2VydA==","tls.key":"a2V5"}})"
                    "\n");
  auto secret = KubectlGetSecret({}, "zorvan", "--tls");
  ASSERT_TRUE(secret.ok()) << secret.error().message();
  ASSERT_TRUE(secret->has_value());
  EXPECT_EQ(**secret, (Data{{"tls.crt", "cert"}, {"tls.key", "key"}}));
  // The name is joined to "secret/" and the namespace to its flag, so a name with leading dashes
  // stays part of a word that is no flag.
  EXPECT_THAT(Args("kubectl"),
              ElementsAre("get", "secret/--tls", "--namespace=zorvan", "--ignore-not-found", "-o", "json"));

  // Absent: nothing at all on the output.
  Script("kubectl", "exit 0\n");
  secret = KubectlGetSecret({}, "zorvan", "tls");
  ASSERT_TRUE(secret.ok()) << secret.error().message();
  EXPECT_FALSE(secret->has_value());

  // A secret without data holds nothing to keep.
  Script("kubectl", R"(out {"kind":"Secret","metadata":{"name":"tls"}})"
                    "\n");
  secret = KubectlGetSecret({}, "zorvan", "tls");
  ASSERT_TRUE(secret.ok()) << secret.error().message();
  // The optional is filled and its map empty, where the absent secret above left the optional
  // itself empty.
  EXPECT_EQ(secret->value(), Data{});
}

TEST_F(SecretsTest, AnyOtherAnswerFailsWithoutQuotingTheSecret) {
  struct Case {
    const char* script;
    // Part of the message is enough, since the parser adds its own details to some of them.
    const char* want;
  } cases[] = {
      {"err Error from server (Forbidden): secrets \"tls\" is forbidden\\n\nexit 1\n",
       "error executing 'kubectl get secret' command: exit status 1: Error from server (Forbidden): secrets "
       "\"tls\" is forbidden"},
      {"out {\"kind\":\"Secret\",\"data\":{\"tls.key\":\"c2VjcmV0LWtleQ==\"x}}\n",
       "unable to parse kubectl json output: parse error"},
      {"out {\"kind\":\"Secret\",\"data\":{\"tls.key\":\"secret-key\"}}\n",
       "unable to parse kubectl json output: data.tls.key: not Base64 text"},
      {"out {\"kind\":\"ConfigMap\",\"data\":{}}\n", "unable to parse kubectl json output: not a secret"},
      {"out [\"secret-key\"]\n", "unable to parse kubectl json output: expected an object, got a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Script("kubectl", c.script);
    auto secret = KubectlGetSecret({}, "zorvan", "tls");
    ASSERT_FALSE(secret.ok());
    EXPECT_THAT(secret.error().message(), HasSubstr(c.want));
    EXPECT_THAT(secret.error().message(), Not(HasSubstr("secret-key")));
    // The beginning of the encoded value, which decodes to "secret". The check above looks for the
    // plain form, so neither form may slip into a message.
    EXPECT_THAT(secret.error().message(), Not(HasSubstr("c2VjcmV0")));
  }
}

}  // namespace
}  // namespace zorvan::cluster

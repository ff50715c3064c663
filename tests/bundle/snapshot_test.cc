#include "snapshot.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "text/base64.h"

namespace zorvan::bundle_test {
namespace {

const std::string kCertificate =
    "-----BEGIN CERTIFICATE-----\nMIIBfake\n-----END CERTIFICATE-----\n"
    "-----BEGIN RSA PRIVATE KEY-----\nMIIEfake\n-----END RSA PRIVATE KEY-----\n";

TEST(MaskVolatileTest, MasksGeneratedPemAndNamesKnownFiles) {
  const std::string file = "{\"type\": \"service_account\", \"project_id\": \"demo-project\"}\n";
  const KnownFiles known = {{text::Base64Encode(file), "keys/demo.json"}};
  const std::string password = text::Base64Encode("demo-password");  // short: kept
  const std::string text =
      "data:\n  tls.crt: " + text::Base64Encode(kCertificate) + "\n  quoted: \"" +
      text::Base64Encode(kCertificate) + "\"\n  client_secret.json: " + text::Base64Encode(file) +
      "\n  password: " + password + "\n  other: " + text::Base64Encode(std::string(60, 'x')) + "\n";
  EXPECT_EQ(MaskVolatile(text, known),
            "data:\n"
            "  tls.crt: <base64 of PEM made at render time: CERTIFICATE, RSA PRIVATE KEY>\n"
            "  quoted: \"<base64 of PEM made at render time: CERTIFICATE, RSA PRIVATE KEY>\"\n"
            "  client_secret.json: <base64 of keys/demo.json>\n"
            "  password: " +
                password + "\n  other: " + text::Base64Encode(std::string(60, 'x')) + "\n");
}

TEST(MaskVolatileTest, KeepsTextWithoutKeyMaterialUnchanged) {
  const std::string text =
      "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: a\n  namespace: b\n"
      "data:\n  url: https://api.zorvan.example.com/v1/organizations==\n  e: \n";
  EXPECT_EQ(MaskVolatile(text, {}), text);
}

TEST(SnapshotOfTest, PutsEachStreamBehindItsCommandLine) {
  const std::vector<demo::JournalEntry> streams = {
      {"kubectl apply -v=0 --timeout=3m -f -", "a: 1\n---\nb: 2\n"},
      {"oc apply -f -", "c: 3\n"},
  };
  EXPECT_EQ(SnapshotOf(streams, {}),
            "# kubectl apply -v=0 --timeout=3m -f -\na: 1\n---\nb: 2\n---\n# oc apply -f -\nc: 3\n");
  EXPECT_EQ(SnapshotOf({}, {}), "");
}

}  // namespace
}  // namespace zorvan::bundle_test

#include "render/function_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/render_pipeline.h"
#include "support/scratch_directory.h"
#include "text/base64.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;

using ::testing::HasSubstr;

class FunctionTableTest : public ::testing::Test {
 protected:
  // The output of a one-file template, or "error: " and the message.
  std::string Render(std::string_view text) {
    scratch_.Write("templates/t.yaml", text);
    std::string out;
    Status status = renderTemplate(out, "templates/t.yaml", config_, scratch_.path());
    return status.ok() ? out : "error: " + status.error().message();
  }

  ScratchDirectory scratch_;
  config::Config config_;
};

TEST_F(FunctionTableTest, OffersEveryFunctionName) {
  const text_template::FuncMap table = BuildFunctionTable();
  for (std::string_view name : {"add",
                                "makeBoolMap",
                                "addBoolMapEntry",
                                "base64EncodeString",
                                "pointerToBool",
                                "loadFile",
                                "loadFileForSecret",
                                "generateSelfSignedCAAndCert",
                                "generateSelfSignedCert",
                                "keepSelfSignedCAAndCert",
                                "keepSelfSignedCert",
                                "hyphenToUnderscoreUpper",
                                "getCassandraServiceMinIndex",
                                "toLower",
                                "toUpper",
                                "validateEncryptionKey",
                                "loadSynchronizerServiceAccount",
                                "loadMetricsServiceAccount",
                                "loadLoggerServiceAccount",
                                "loadRIDUServiceAccount",
                                "loadOrgScopedRIDUServiceAccount",
                                "loadCassandraServiceAccount",
                                "loadServiceAccount",
                                "loadConnectAgentServiceAccount",
                                "loadWatcherServiceAccount",
                                "loadDiagnosticServiceAccount",
                                "normalizeHostAlias",
                                "getHTTPProxyURL",
                                "indexOf",
                                "validateTLSProtocols",
                                "istioTLSProtocolVersion",
                                "OrgScopeEncodedName",
                                "EnvScopeEncodedName",
                                "validateInstanceID",
                                "validateVersion",
                                "getDiagnosticConfig",
                                "OrlanInstalled"}) {
    EXPECT_NE(table.Find(name), nullptr) << name;
  }
}

TEST_F(FunctionTableTest, WithoutAClusterNothingIsKeptOrAsked) {
  EXPECT_THAT(Render("{{ (keepSelfSignedCert \"ns\" \"tls\").Cert }}"),
              HasSubstr("-----BEGIN CERTIFICATE-----"));
  EXPECT_THAT(Render("{{ (keepSelfSignedCAAndCert \"ns\" \"tls\" \"db\").SSLInfo.Key }}"),
              HasSubstr("-----BEGIN RSA PRIVATE KEY-----"));
  EXPECT_THAT(Render("{{ OrlanInstalled }}"), HasSubstr("no cluster is asked when rendering"));
}

TEST_F(FunctionTableTest, RecordFieldsReachTemplates) {
  config_.Runtime.ReplicaCount = 3;
  config_.Org = "org1";
  config_.Environments.resize(2);
  config_.Environments[0].Name = "dev";
  config_.Environments[1].Name = "test";
  config_.Cassandra.MultiRegionSeedHost = "seed";
  config_.Runtime.HPABehavior.ScaleUp.Pods.Value = 4;
  config_.Runtime.EnvVars = {{"A", "1"}};
  EXPECT_EQ(Render("{{.Runtime.ReplicaCount}} {{.Runtime.Component.ReplicaCount}}"), "3 3");
  EXPECT_EQ(Render("{{range $i, $e := .Environments}}{{$i}}={{$e.Name}} {{end}}"), "0=dev 1=test ");
  EXPECT_EQ(Render("{{.Cassandra.MultiRegionSeedHost}} {{.Cassandra.ExternalSeedHost}}"), "seed <nil>");
  EXPECT_EQ(
      Render("{{.Runtime.HPABehavior.ScaleUp.Pods.Value}} {{.Runtime.EnvVars.A}} {{.Runtime.EnvVars.B}}"),
      "4 1 <no value>");
  EXPECT_EQ(Render("{{if .HTTPProxy}}proxy{{else}}none{{end}} {{.KMSEncryptionKey}}|"), "none |");
  EXPECT_THAT(Render("{{.HTTPProxy.Host}}"), HasSubstr("error: template: t.yaml:1:"));
}

TEST_F(FunctionTableTest, Arithmetic) {
  config_.Cassandra.ReplicaCount = 3;
  EXPECT_EQ(Render("{{add 2 3}} {{add -1 1}} {{add .Cassandra.ReplicaCount 1}}"), "5 0 4");
  EXPECT_EQ(Render("{{add 2.0 1}}"), "3");
  EXPECT_THAT(Render("{{add \"x\" 1}}"), HasSubstr("expected integer; found \"x\""));
  EXPECT_THAT(Render("{{add .Org 1}}"), HasSubstr("wrong type for value; expected int; got string"));
  // Only Go's int: an int32 setting, an int64 setting or a byte of a text is refused.
  EXPECT_THAT(Render("{{add .Runtime.HPABehavior.ScaleUp.Pods.Value 1}}"),
              HasSubstr("wrong type for value; expected int; got int32"));
  EXPECT_THAT(Render("{{add (index \"abc\" 0) 1}}"),
              HasSubstr("wrong type for value; expected int; got uint8"));
  config_.Tolerations.resize(1);
  config_.Tolerations[0].TolerationSeconds = 5;
  EXPECT_THAT(Render("{{add (index .Tolerations 0).TolerationSeconds 1}}"),
              HasSubstr("wrong type for value; expected int; got *int64"));
  config_.Environments.resize(2);
  config_.Environments[0].PollInterval = 30;
  EXPECT_EQ(Render("{{add (index .Environments 0).PollInterval 5}}"), "35");
  EXPECT_THAT(Render("{{add (index .Environments 1).PollInterval 5}}"),
              HasSubstr("dereference of nil pointer of type int"));
  EXPECT_EQ(Render("{{getCassandraServiceMinIndex .}} {{getCassandraServiceMinIndex $}} "
                   "{{getCassandraServiceMinIndex nil}}"),
            "2 2 0");
  EXPECT_EQ(Render("{{indexOf \"zorvan-runtime\" \"runtime\"}} {{\"x\" | indexOf \"abc\"}}"), "7 -1");
}

TEST_F(FunctionTableTest, BoolMapsAreShared) {
  EXPECT_EQ(Render("{{$m := makeBoolMap}}{{addBoolMapEntry $m \"a\"}} {{index $m \"a\"}} {{index $m \"b\"}} "
                   "{{$n := $m}}{{$_ := addBoolMapEntry $n \"c\"}}{{range $k, $v := $m}}{{$k}}{{end}}"),
            "true true false ac");
  EXPECT_THAT(Render("{{addBoolMapEntry nil \"a\"}}"), HasSubstr("error: "));
}

TEST_F(FunctionTableTest, PointerToBool) {
  EXPECT_EQ(Render("{{pointerToBool .ValidateOrg}} {{pointerToBool nil}}"), "false false");
  config_.ValidateOrg = false;
  config_.OrgScopedRIDU = true;
  EXPECT_EQ(
      Render("{{if .ValidateOrg}}set{{end}} {{pointerToBool .ValidateOrg}} {{pointerToBool .OrgScopedRIDU}}"),
      "set false true");
  EXPECT_THAT(Render("{{pointerToBool .OrlanInstalled}}"), HasSubstr("expected *bool; got bool"));
}

TEST_F(FunctionTableTest, LoadFileTakesOnlyTextPaths) {
  scratch_.Write("key.json", "{\"k\": 1}\n");
  config_.Watcher.ServiceAccountPath = scratch_.Join("key.json");
  config_.Cassandra.ExternalSeedHost = scratch_.Join("key.json");
  config_.Virtualhosts.resize(1);
  config_.Virtualhosts[0].TLSmode = scratch_.Join("key.json");
  EXPECT_EQ(Render("{{loadFile \"watcher\" .Watcher.ServiceAccountPath}}"), "{\"k\": 1}\n");
  EXPECT_THAT(Render("{{loadFile \"x\" .Logger.ServiceAccountPath}}"),
              HasSubstr("error calling loadFile: unable to load file '': open : no such file or directory"));
  const std::string missing = "missing file path configuration for \"x\"";
  for (std::string_view path : {".Logger.EnvVars.nokey", "nil", "1", ".Cassandra.ExternalSeedHost",
                                "(index .Virtualhosts 0).TLSmode"}) {
    EXPECT_THAT(Render("{{loadFile \"x\" " + std::string(path) + "}}"), HasSubstr("\n|\n|\n" + missing))
        << path;
  }
  scratch_.Write("secret", "abc");
  EXPECT_EQ(Render("{{loadFileForSecret \"" + scratch_.Join("secret") + "\"}}"), "YWJj");
}

TEST_F(FunctionTableTest, TextFunctions) {
  EXPECT_EQ(Render("{{toUpper \"ab\"}} {{toLower \"AB\"}} {{hyphenToUnderscoreUpper \"a-b\"}} "
                   "{{normalizeHostAlias \"*\"}} {{base64EncodeString \"abc\"}}"),
            "AB ab A_B wildcard YWJj");
  EXPECT_EQ(Render("{{OrgScopeEncodedName \"abc\"}} {{EnvScopeEncodedName \"abc\" \"def\"}}"),
            "abc-ba7816b abc-def-ec59528");
  EXPECT_EQ(Render("[{{validateTLSProtocols \"1.2\" \"1.3\"}}] {{istioTLSProtocolVersion \"auto\"}} "
                   "{{validateVersion \"1-8-0\"}}"),
            "[] TLS_AUTO 1-8-0");
  EXPECT_THAT(Render("{{validateTLSProtocols \"1.3\" \"1.2\"}}"),
              HasSubstr("tls protocol min value: 1.3 is greater than max 1.2"));
  EXPECT_THAT(Render("{{validateEncryptionKey \"!!\" \"kvm\"}}"),
              HasSubstr("unable to decoded (base64) encrypted string: kvm"));
}

TEST_F(FunctionTableTest, RecordFunctions) {
  config_.HTTPProxy = config::HTTPProxy{"http", "proxy", 3128, "", ""};
  config_.Org = "o";
  EXPECT_EQ(Render("{{getHTTPProxyURL .}}"), "http://proxy:3128");
  const std::string encoded = Render("{{getDiagnosticConfig .}}");
  EXPECT_THAT(text::Base64Decode(encoded).value_or(""),
              HasSubstr("conf_com.zorvan.diagnostics.details={\"org\":\"o\""));
  config_.HTTPProxy->Host.clear();
  EXPECT_THAT(Render("{{getHTTPProxyURL .}}"), HasSubstr("host is not defined for http forward proxy"));
}

TEST_F(FunctionTableTest, CertificatesAsRecords) {
  EXPECT_EQ(Render("{{$c := generateSelfSignedCAAndCert \"svc\"}}{{eq $c.Key $c.SSLInfo.Key}} "
                   "{{ne $c.Cert $c.SSLInfo.Cert}}"),
            "true true");
  EXPECT_THAT(Render("{{(generateSelfSignedCert).Cert}}"),
              ::testing::StartsWith("-----BEGIN CERTIFICATE-----\n"));
}

TEST_F(FunctionTableTest, ServiceAccountLoadersCheckKeys) {
  EXPECT_THAT(Render("{{loadServiceAccount \"runtime\" \"\"}}"),
              HasSubstr("\n|\n|\nruntime service account json key is invalid: "));
  EXPECT_THAT(Render("{{loadLoggerServiceAccount \"p\" \"\" false}}"),
              HasSubstr("failed to validate logger service account: "));
}

}  // namespace
}  // namespace zorvan::render

/*
 * Pins the exact bytes of the diagnostic properties, because member order, omitted members and
 * escapes are all part of the result. Two tests decode the Base64 text and compare it whole, and
 * the last one looks at the JSON directly.
 */
#include "render/diagnostic_config.h"

#include <gtest/gtest.h>

#include "text/base64.h"

namespace zorvan::render {
namespace {

// Text that does not decode becomes a marker that matches no expected value, so the comparison
// fails and shows it.
std::string DecodedProperties(const config::Config& config) {
  Result<std::string> encoded = getDiagnosticConfig(config);
  EXPECT_TRUE(encoded.ok());
  return text::Base64Decode(*encoded).value_or("<not base64>");
}

TEST(DiagnosticConfigTest, MinimalRecordKeepsRequiredMembersInOrder) {
  config::Config config;
  config.Org = "org1";
  config.Cumora.Region = "us-west1";
  config.Namespace = "zorvan";
  config.Diagnostic.Operation = "LOGGING";
  // Pod names, container and bucket are unset and have no member, while the three detail records
  // still appear as {}. The namespace comes from the configuration, as the diagnostic one is
  // empty.
  EXPECT_EQ(
      DecodedProperties(config),
      "conf_com.zorvan.diagnostics.details={\"org\":\"org1\",\"region\":\"us-west1\",\"namespace\":"
      "\"zorvan\","
      "\"operation\":\"LOGGING\",\"loggingDetails\":{},\"tcpDumpDetails\":{},\"threadDumpDetails\":{}}\n");
}

TEST(DiagnosticConfigTest, FullRecordWithExtraPropertiesSortedByKey) {
  config::Config config;
  config.Org = "o";
  config.Namespace = "fallback";
  auto& diagnostic = config.Diagnostic;
  diagnostic.Namespace = "diag";
  diagnostic.PodNames = {"p1", "p2"};
  diagnostic.Container = "c";
  diagnostic.Operation = "TCPDUMP";
  diagnostic.Bucket = "b";
  diagnostic.LoggingDetails = {{"com.a"}, "DEBUG", 30};
  // The trailing 0 here and the leading 0 of the thread dump settings have no member in the
  // expected text: zero numbers are left out.
  diagnostic.TCPDumpDetails = {10, "tcpdump", "port 80 && host <x>", 0};
  diagnostic.ThreadDumpDetails = {0, 5};
  // Listed out of order to show the sorting. The "=" and the line break in the value come through
  // unchanged.
  diagnostic.CwcAppend = {{"z.key", "v=1\nnext"}, {"a.key", "x"}};
  EXPECT_EQ(DecodedProperties(config),
            "conf_com.zorvan.diagnostics.details={\"org\":\"o\",\"region\":\"\",\"namespace\":\"diag\","
            "\"podNames\":[\"p1\",\"p2\"],\"container\":\"c\",\"operation\":\"TCPDUMP\","
            "\"loggingDetails\":{\"loggerNames\":[\"com.a\"],\"logLevel\":\"DEBUG\",\"logDuration\":30},"
            "\"bucket\":\"b\",\"tcpDumpDetails\":{\"maxMsgs\":10,\"command\":\"tcpdump\","
            "\"filter\":\"port 80 \\u0026\\u0026 host "
            "\\u003cx\\u003e\"},\"threadDumpDetails\":{\"delayInSeconds\":5}}\n"
            "a.key=x\n"
            "z.key=v=1\nnext\n");
}

TEST(DiagnosticConfigTest, JsonStringEscapes) {
  config::Config config;
  config.Org = std::string("q\"b\\n\n\r\t\x01\x1f\x7f", 11) + "\xe2\x80\xa8\xe2\x80\xa9\xc3\xa9\xff";
  const std::string json = DiagnosticConfigJson(config);
  EXPECT_EQ(json.substr(0, json.find(",\"region\"")),
            "{\"org\":\"q\\\"b\\\\n\\n\\r\\t\\u0001\\u001f\x7f\\u2028\\u2029\xc3\xa9\\ufffd\"");
}

}  // namespace
}  // namespace zorvan::render

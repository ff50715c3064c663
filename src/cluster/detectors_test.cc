#include "cluster/detectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using ::testing::ElementsAre;

class DetectorsTest : public test_support::StandInTest {};

// The doubled backslash leaves a literal \n in the script text, so the message stays on one script
// line.
constexpr char kCustomMetricsFailure[] =
    "E1215 memcache.go:255] couldn't get resource list for custom.metrics.k8s.io/v1beta1: the server is "
    "currently unable to handle the request\\n";

TEST_F(DetectorsTest, AnswersFromTheDefinitionList) {
  WriteFile("crds",
            "certificates.cert-manager.io\nclusterissuers.cert-manager.io\n"
            "destinationrules.networking.istio.io\ngateways.networking.istio.io\n"
            "zorvandatastores.zorvan.io\nzorvandeployments.zorvan.io\nzorvanenvironments.zorvan.io\n"
            "zorvanorganizations.zorvan.io\nzorvanroutes.zorvan.io\nzorvantelemetries.zorvan.io\n"
            "cassandradatareplications.zorvan.io\n");
  Script("kubectl", "out-file crds\n");
  // "issuers.cert-manager.io" is found inside "clusterissuers.cert-manager.io".
  EXPECT_TRUE(CertManagerInstalled({}).value());
  EXPECT_TRUE(ZorvanOperatorsInstalled({}).value());
  // Two of the three names are in the list; the one missing is enough for false.
  EXPECT_FALSE(OrlanInstalled({}).value());  // no virtual services
  EXPECT_FALSE(IsOpenShift({}).value());
  // One kubectl run for each of the four detectors asked so far.
  EXPECT_EQ(Calls("kubectl"), 4);
  // Calls are numbered from 0, so 3 is the IsOpenShift run, the last of the four.
  EXPECT_THAT(Args("kubectl", 3), ElementsAre("get", "crd"));

  // The same list, printed by a kubectl that could not discover the
  // custom-metrics API and says so by failing.
  Script("kubectl", std::string("out-file crds\nerr ") + kCustomMetricsFailure + "\nexit 1\n");
  EXPECT_TRUE(CertManagerInstalled({}).value());
  // Tolerating the failure does not turn the answer into true: the names are still looked up in
  // the printed list.
  EXPECT_FALSE(OrlanInstalled({}).value());
}

TEST_F(DetectorsTest, OtherFailuresAreErrors) {
  // The wanted definition is printed before the failure, so this shows that the exit status is
  // judged before the output is searched.
  Script("kubectl", "out securitycontextconstraints.security.openshift.io\\n\nerr Unauthorized\\n\nexit 1\n");
  Result<bool> open_shift = IsOpenShift({});
  ASSERT_FALSE(open_shift.ok());
  EXPECT_EQ(open_shift.error().message(), "checking for OpenShift (kubectl get crd): Unauthorized");

  // Only the reason, on one line, after kubectl's own log lines.
  Script("kubectl",
         "err E1216 19:42:43.787177    9423 memcache.go:265] couldn't get current server API group list\\n"
         "E1216 19:42:43.789207    9423 memcache.go:265] couldn't get current server API group list\\n"
         "The connection to the server localhost:8080 was refused - did you specify the right host or "
         "port?\\n\nexit 1\n");
  EXPECT_EQ(CertManagerInstalled({}).error().message(),
            "checking for cert-manager (kubectl get crd): The connection to the server localhost:8080 was "
            "refused - did you specify the right host or port?");
  // With nothing but a log line to report, the reason is that line itself, in preference to the
  // signal that ended the run.
  Script("kubectl", "err E1216 19:42:43.787177    9423 loader.go:1] only a log line\\n\nkill 9\n");
  EXPECT_EQ(ZorvanOperatorsInstalled({}).error().message(),
            "checking for the Zorvan operators (kubectl get crd): E1216 19:42:43.787177    9423 loader.go:1] "
            "only a log line");
  // An empty error stream leaves only the way the child ended as the reason.
  Script("kubectl", "kill 9\n");
  EXPECT_EQ(ZorvanOperatorsInstalled({}).error().message(),
            "checking for the Zorvan operators (kubectl get crd): signal: killed");

  HidePrograms();
  EXPECT_EQ(OrlanInstalled({}).error().message(),
            "checking for Istio (kubectl get crd): exec: \"kubectl\": executable file not found in $PATH");
}

TEST(CustomMetricsErrorTest, RecognisesOnlyTheDiscoveryFailure) {
  EXPECT_TRUE(
      IsCustomMetricsError(Error("exit status 1: unable to retrieve the complete list of server APIs: "
                                 "custom.metrics.k8s.io/v1beta1: the "
                                 "server is currently unable to handle the request")));
  // The general wording without the custom.metrics.k8s.io API named in front must not match, or
  // the same failure of another API would be excused.
  EXPECT_FALSE(
      IsCustomMetricsError(Error("exit status 1: the server is currently unable to handle the request")));
}

}  // namespace
}  // namespace zorvan::cluster

/*
 * Runs the kubectl queries against a scripted kubectl and checks both sides of each exchange: the
 * arguments a query passes, and the value or exact error it makes of the answer. A test sets the
 * next answer with Script, sometimes backed by a file from WriteFile, then calls the query and
 * reads the recorded arguments through Args. The order matters, because a query sees the script
 * set last before it. The queries get a default connection, so the expected argument lists hold
 * only what the query itself adds.
 */
#include "cluster/queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "cluster/resource_group.h"
#include "support/captured_stream.h"
#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using test_support::CapturedStream;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class QueriesTest : public test_support::StandInTest {};

TEST_F(QueriesTest, CheckNamespace) {
  struct Case {
    const char* name;
    // A plain \n ends one command of the script, while \\n reaches the script as an escape that is
    // written out as a line break. So "err denied\\n\nexit 1\n" writes the line "denied" to the
    // error stream and then exits with 1.
    const char* script;
    // Empty when the check must succeed; otherwise the whole message, not just its start.
    const char* error;
  } cases[] = {
      {"active", "out 'Active'\n", ""},
      {"missing", "err Error from server (NotFound): namespaces \"x\" not found\\n\nexit 1\n",
       "unable to validate namespace readiness: exit status 1: Error from server (NotFound): namespaces "
       "\"x\" not found"},
      {"terminating", "out 'Terminating'\n", "namespace status is Terminating"},
      {"forbidden", "err Error from server (Forbidden): no access\\n\nexit 1\n",
       "unable to validate namespace readiness: exit status 1: Error from server (Forbidden): no access"},
      // kubectl's log lines before its reason repeat what went wrong.
      {"unreachable",
       "err E1216 19:42:43.787177    9423 memcache.go:265] \\\"Unhandled Error\\\" err=\\\"refused\\\"\\n"
       "The connection to the server 127.0.0.1:1 was refused - did you specify the right host or port?\\n"
       "\\n\nexit 1\n",
       "unable to validate namespace readiness: exit status 1: The connection to the server 127.0.0.1:1 was "
       "refused - did you specify the right host or port?"},
      {"killed", "kill 9\n", "unable to validate namespace readiness: signal: killed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("kubectl", c.script);
    Status status = KubectlCheckNamespace({}, "x");
    // A success is compared as an empty message, so one expectation serves both outcomes and
    // error() is read only from a failed status.
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error);
  }
  // The single quotes are part of the argument itself. The scripts above answer in the same
  // quotes, yet the expected "namespace status is Terminating" has none.
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "ns", "x", "-o", "jsonpath='{.status.phase}'"));

  // From here on kubectl cannot be found, so this has to follow the scripted cases. A program that
  // cannot be started gets the same prefix as one that fails, with the cause in place of an exit
  // status.
  HidePrograms();
  EXPECT_EQ(KubectlCheckNamespace({}, "x").error().message(),
            "unable to validate namespace readiness: exec: \"kubectl\": executable file not found in $PATH");
}

TEST_F(QueriesTest, GetPods) {
  // The three items lose more fields each time: a full pod, one with a name but no namespace or
  // status, and one without metadata.
  WriteFile("pods.json", R"({"items":[
    {"metadata":{"name":"a","namespace":"ns"},"status":{"conditions":[
      {"type":"Ready","status":"True"},{"type":"ContainersReady","status":"False","reason":"Crash"}]}},
    {"metadata":{"name":"b"}},
    {"spec":{}}]})");
  Script("kubectl", "out-file pods.json\n");
  Result<std::vector<Pod>> pods = KubectlGetPods({}, "ns");
  ASSERT_TRUE(pods.ok()) << pods.error().message();
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "pods", "-n", "ns", "-o", "json"));
  // Items with missing parts still count as pods; dropping them would hide pods that the readiness
  // check has to report.
  ASSERT_EQ(pods->size(), 3u);
  EXPECT_EQ((*pods)[0].name, "a");
  EXPECT_EQ((*pods)[0].namespace_name, "ns");
  ASSERT_EQ((*pods)[0].conditions.size(), 2u);
  EXPECT_EQ((*pods)[0].conditions[1].type, "ContainersReady");
  EXPECT_EQ((*pods)[0].conditions[1].status, "False");
  EXPECT_EQ((*pods)[0].conditions[1].reason, "Crash");
  // A condition without a reason reads as an empty text, not as a failure.
  EXPECT_EQ((*pods)[0].conditions[0].reason, "");
  EXPECT_EQ((*pods)[1].name, "b");
  EXPECT_THAT((*pods)[2].conditions, IsEmpty());
}

TEST_F(QueriesTest, ListFailures) {
  struct Case {
    const char* name;
    const char* script;
    const char* pods_error;
    // Kept apart from the pod error because the wording differs by query. The message says "get
    // deployment" in the singular, although the argument passed to kubectl is "deployments".
    const char* deployments_error;
  } cases[] = {
      {"kubectl fails", "err denied\\n\nexit 1\n",
       "error executing 'kubectl get pods' command: exit status 1",
       "error executing 'kubectl get deployment' command: exit status 1"},
      {"no output", "exit 0\n", "unable to parse kubectl json output: unexpected end of JSON input",
       "unable to parse kubectl json output: unexpected end of JSON input"},
      {"items not a list", "out {\"items\":{}}\n",
       "unable to parse kubectl json output: pod list.items: expected a list, got an object",
       "unable to parse kubectl json output: deployment list.items: expected a list, got an object"},
      {"name not a text", "out {\"items\":[{\"metadata\":{\"name\":3}}]}\n",
       "unable to parse kubectl json output: items[0].metadata.name: expected a string, got a number",
       "unable to parse kubectl json output: items[0].metadata.name: expected a string, got a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("kubectl", c.script);
    Result<std::vector<Pod>> pods = KubectlGetPods({}, "ns");
    ASSERT_FALSE(pods.ok());
    // Only the start is compared, since more may follow: in the first case kubectl's own "denied"
    // comes after "exit status 1".
    EXPECT_THAT(pods.error().message(), ::testing::StartsWith(c.pods_error));
    Result<std::vector<std::string>> names = KubectlGetDeploymentNames({}, "ns");
    ASSERT_FALSE(names.ok());
    EXPECT_THAT(names.error().message(), ::testing::StartsWith(c.deployments_error));
  }
}

TEST_F(QueriesTest, GetDeploymentNames) {
  Script("kubectl",
         "out {\"items\":[{\"metadata\":{\"name\":\"cm\"}},{\"metadata\":{\"name\":\"hook\"}}]}\n");
  Result<std::vector<std::string>> names = KubectlGetDeploymentNames({}, "cert-manager");
  ASSERT_TRUE(names.ok()) << names.error().message();
  EXPECT_THAT(*names, ElementsAre("cm", "hook"));
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "deployments", "-n", "cert-manager", "-o", "json"));

  Script("kubectl", "out {\"items\":[]}\n");
  // An empty list is a success with no names, unlike output that is empty altogether, which fails
  // to parse.
  EXPECT_THAT(KubectlGetDeploymentNames({}, "cert-manager").value(), IsEmpty());
}

TEST_F(QueriesTest, GetResourceNamesFiltersOwners) {
  // The case table below holds a bare pointer into this string, so it has to live as long as the
  // table.
  const std::string owner_version = OperatorApiVersion();
  // The last three items have no usable name and are passed over in silence, whereas the
  // deployment query fails on a numeric name. In "twice", the second owner has no apiVersion and
  // still passes a version filter. That is why the operator's version with "ZorvanDeployment"
  // gives "twice" two times, and "other/v1" gives it once.
  WriteFile("list.json", R"({"items":[
    {"metadata":{"name":"plain"}},
    {"metadata":{"name":"owned","ownerReferences":[{"apiVersion":")" +
                             owner_version +
                             R"(","kind":"ZorvanDeployment"}]}},
    {"metadata":{"name":"twice","ownerReferences":[
      {"apiVersion":")" + owner_version +
                             R"(","kind":"ZorvanDeployment"},
      {"kind":"ZorvanDeployment"}]}},
    {"metadata":{"name":"org-job","ownerReferences":[{"apiVersion":"zorvan.io/v1","kind":"ZorvanOrganization"}]}},
    {"metadata":{"name":"odd","ownerReferences":[7,{"apiVersion":5,"kind":"ZorvanOrganization"}]}},
    {"metadata":{"name":"refs-not-a-list","ownerReferences":{}}},
    {"metadata":{"name":4}},
    {"metadata":"broken"},
    "broken"]})");
  Script("kubectl", "out-file list.json\n");
  struct Case {
    const char* api_version;
    const char* kind;
    // In kubectl's order, repeats included. With both filters empty a resource appears once
    // however many owners it has, so "twice" is listed once there. The lower-case kind finds
    // nothing, as kinds are compared with case.
    std::vector<std::string> names;
  } cases[] = {
      {"", "", {"plain", "owned", "twice", "org-job", "odd", "refs-not-a-list"}},
      {owner_version.c_str(), "ZorvanDeployment", {"owned", "twice", "twice"}},
      {"", "ZorvanOrganization", {"org-job", "odd"}},
      {"other/v1", "", {"twice", "odd"}},
      {"", "zorvanorganization", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.api_version) + " " + c.kind);
    Result<std::vector<std::string>> names = KubectlGetResourceNames({}, "Jobs", "ns", c.api_version, c.kind);
    ASSERT_TRUE(names.ok()) << names.error().message();
    EXPECT_EQ(*names, c.names);
  }
  // The owner filters do not show in the arguments: kubectl lists the whole kind, and the owners
  // are matched in its answer.
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "Jobs", "-n", "ns", "-o", "json"));
}

TEST_F(QueriesTest, GetResourceNamesOfEmptyOrBrokenLists) {
  // This query takes a missing, null or non-list "items", and even a bare null, as no resources.
  // The pod and deployment queries reject an "items" that is an object.
  for (const char* empty : {"{}", "{\"items\":[]}", "{\"items\":null}", "{\"items\":\"x\"}", "null"}) {
    SCOPED_TRACE(empty);
    Script("kubectl", std::string("out ") + empty + "\n");
    Result<std::vector<std::string>> names = KubectlGetResourceNames({}, "gateway", "ns", "a/b", "K");
    ASSERT_TRUE(names.ok()) << names.error().message();
    EXPECT_THAT(*names, IsEmpty());
  }
  // A list at the top level is still an error, even with no filter set.
  Script("kubectl", "out []\n");
  EXPECT_THAT(KubectlGetResourceNames({}, "gateway", "ns", "", "").error().message(),
              ::testing::StartsWith("unable to parse kubectl json output: "));
  // With nothing on the error stream, the message ends at the exit status, without a trailing
  // colon.
  Script("kubectl", "exit 1\n");
  EXPECT_EQ(KubectlGetResourceNames({}, "gateway", "ns", "", "").error().message(),
            "error executing 'kubectl get gateway' command: exit status 1");
}

// Warnings on kubectl's error stream are no part of the JSON; when the query
// fails, what kubectl said is kept.
TEST_F(QueriesTest, QueriesReadTheOutputStreamOnly) {
  // Were the two streams read as one, the warning would stand before the JSON and the parse would
  // fail.
  Script("kubectl",
         "err Warning: v1 Gateway is deprecated\\n\nout {\"items\":[{\"metadata\":{\"name\":\"a\"}}]}\n");
  Result<std::vector<std::string>> names = KubectlGetDeploymentNames({}, "ns");
  ASSERT_TRUE(names.ok()) << names.error().message();
  EXPECT_THAT(*names, ElementsAre("a"));
  Result<std::vector<Pod>> pods = KubectlGetPods({}, "ns");
  ASSERT_TRUE(pods.ok()) << pods.error().message();

  Script("kubectl", "err The connection to the server was refused\\n\nexit 1\n");
  EXPECT_EQ(
      KubectlGetPods({}, "ns").error().message(),
      "error executing 'kubectl get pods' command: exit status 1: The connection to the server was refused");
  EXPECT_EQ(
      KubectlGetResourceNames({}, "Jobs", "ns", "", "K").error().message(),
      "error executing 'kubectl get Jobs' command: exit status 1: The connection to the server was refused");
}

TEST_F(QueriesTest, DeleteResource) {
  Script("kubectl", "out deleted\\n\n");
  // Standard error is captured across all three deletions, so the text read at the end also shows
  // their order.
  CapturedStream err(STDERR_FILENO);
  EXPECT_TRUE(KubectlDeleteResource({}, "Jobs", "zorvan-system", "install", "").ok());
  EXPECT_TRUE(KubectlDeleteResource({}, "envoyfilter", "", "filter", "server").ok());
  Script("kubectl", "err forbidden\\n\nexit 1\n");
  Status failed = KubectlDeleteResource({}, "gateway", "ns", "g", "");
  EXPECT_EQ(err.Finish(), "deleted\ndeleted\nforbidden\n");
  // The error holds the cause alone, because kubectl's "forbidden" has already gone to standard
  // error.
  EXPECT_EQ(failed.error().message(), "exit status 1");
  // Runs are counted from 0 across both scripts, so 0 and 1 are still the two successful deletions
  // after kubectl was scripted anew. The empty dry-run mode adds no flag here.
  EXPECT_THAT(Args("kubectl", 0),
              ElementsAre("delete", "Jobs", "install", "--ignore-not-found", "-n", "zorvan-system"));
  EXPECT_THAT(Args("kubectl", 1),
              ElementsAre("delete", "envoyfilter", "filter", "--ignore-not-found", "--dry-run=server"));
}

}  // namespace
}  // namespace zorvan::cluster

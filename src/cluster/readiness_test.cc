/*
 * Runs the readiness checks against a scripted kubectl and compares verdict, message, pending
 * entry and list of checked things with fixed answers. PodJson and PodList build the JSON that
 * kubectl would print, PodLists gives each query of the report its own list by call number, and
 * Report runs the check while it captures standard error. The numbered answers depend on the order
 * in which the namespaces are queried, so the record of calls is removed before they are used
 * again. The later tests drive IsRunning and the component checks through tables of cases.
 */
#include "cluster/readiness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "log/logger.h"
#include "support/captured_stream.h"
#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using test_support::CapturedStream;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The conditions go verbatim between the brackets of the list, so an empty string gives a pod with
// no condition at all, and two conditions must bring their own comma. The names are not escaped: a
// quote or a backslash in one would break the JSON.
std::string PodJson(const std::string& namespace_name, const std::string& name,
                    const std::string& conditions) {
  return R"({"metadata":{"name":")" + name + R"(","namespace":")" + namespace_name +
         R"("},"status":{"conditions":[)" + conditions + "]}}";
}

std::string PodList(const std::vector<std::string>& pods) {
  std::string out = "{\"items\":[";
  // The comma goes in front of each pod but the first, so an empty vector gives {"items":[]}, a
  // namespace without pods.
  for (size_t i = 0; i < pods.size(); ++i) out += (i == 0 ? "" : ",") + pods[i];
  return out + "]}";
}

class ReadinessTest : public test_support::StandInTest {
 protected:
  // Lets the four pod queries of the report answer with these lists.
  void PodLists(const std::vector<std::string>& lists) {
    // The index of a list is both the number of its file and the kubectl call it answers: 0 is
    // cert-manager, 1 istio-system, 2 zorvan-system and 3 the given namespace. Calls beyond the
    // last list are not scripted here.
    for (size_t i = 0; i < lists.size(); ++i) {
      WriteFile("pods" + std::to_string(i), lists[i]);
      Script("kubectl", "out-file pods" + std::to_string(i) + "\n", static_cast<int>(i));
    }
  }
  // Checks with "apps" as the given namespace. The status is returned, while the captured output
  // and the pending entry go to the fields, which hold the latest run only.
  Status Report(std::string_view format) {
    CapturedStream err(STDERR_FILENO);
    Readiness readiness = KubectlCheckReady({}, "apps", format);
    // Taken before returning, so that the field holds what the check wrote and nothing that comes
    // after it.
    stderr_ = err.Finish();
    pending_ = readiness.pending;
    return readiness.status;
  }
  std::string stderr_;
  Pending pending_;
};

// Six pods, two of them not ready. "job" has ContainersReady False and "done" has no such
// condition, but the reason PodCompleted marks both as finished work. "crash" carries two
// conditions with different reasons, and the last pod shows that the status Unknown counts as not
// ready too.
TEST_F(ReadinessTest, ReportListsPodsWhoseContainersAreNotReady) {
  const std::string ready = R"({"type":"ContainersReady","status":"True"})";
  PodLists({
      PodList({PodJson("cert-manager", "cm", ready)}),
      PodList(
          {PodJson("istio-system", "job",
                   R"({"type":"ContainersReady","status":"False","reason":"PodCompleted"})"),
           PodJson("istio-system", "done", R"({"type":"Ready","status":"False","reason":"PodCompleted"})")}),
      PodList({PodJson("zorvan-system", "manager", ready)}),
      PodList({PodJson("apps", "crash",
                       R"({"type":"Ready","status":"False","reason":"X"},)"
                       R"({"type":"ContainersReady","status":"False","reason":"ContainersNotReady"})"),
               PodJson("apps", "odd<&>", R"({"type":"ContainersReady","status":"Unknown"})")}),
  });
  Status plain = Report("json");
  EXPECT_EQ(plain.error().message(),
            "one or more pods is not ready: "
            R"([{"namespace":"apps","pod":"crash","reason":"ContainersNotReady","status":"False"},)"
            R"({"namespace":"apps","pod":"odd\u003c\u0026\u003e","reason":"","status":"Unknown"}])");
  // Only the junit form writes to standard error; here the message carries the whole list.
  EXPECT_EQ(stderr_, "");
  // Only the first of the two pods is kept, as namespace/name, and the reason joins the
  // condition's status with its own reason.
  EXPECT_EQ(pending_, (Pending{"pod", "apps/crash", "ContainersReady: False, ContainersNotReady"}));
  // The four queries come in a fixed order, the given namespace last. PodLists relies on exactly
  // this order.
  EXPECT_THAT(Args("kubectl", 0), ElementsAre("get", "pods", "-n", "cert-manager", "-o", "json"));
  EXPECT_THAT(Args("kubectl", 1), ElementsAre("get", "pods", "-n", "istio-system", "-o", "json"));
  EXPECT_THAT(Args("kubectl", 2), ElementsAre("get", "pods", "-n", "zorvan-system", "-o", "json"));
  EXPECT_THAT(Args("kubectl", 3), ElementsAre("get", "pods", "-n", "apps", "-o", "json"));

  ::unlink((folder_ + "/kubectl.calls").c_str());
  ASSERT_TRUE(Report("junit").ok());
  // The tests attribute counts every pod looked at, 1 + 2 + 1 + 2 = 6, but only the two failures
  // get a testcase. The odd pod name is escaped with XML entities here, not with JSON escapes.
  EXPECT_EQ(
      stderr_,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite tests=\"6\" failures=\"2\" "
      "name=\"velm-internal/zorvan-mivra-setup\">"
      "<testcase classname=\"apps\" name=\"crash\" status=\"False\"><error message=\"ContainersNotReady\"/>"
      "</testcase>"
      "<testcase classname=\"apps\" name=\"odd&lt;&amp;&gt;\" status=\"Unknown\"><error message=\"\"/>"
      "</testcase></testsuite></testsuites>");

  // Only the exact word "junit" asks for the document.
  ::unlink((folder_ + "/kubectl.calls").c_str());
  // A capital letter is enough to get the plain form: the call fails and nothing is written.
  EXPECT_FALSE(Report("Junit").ok());
  EXPECT_EQ(stderr_, "");
}

// What is not there is not ready: the runtime's own namespaces without a pod
// (a cluster after delete --all, or a half-installed one) and a pod that
// never got as far as its containers, in both forms of the report.
TEST_F(ReadinessTest, ReportFindsWhatIsNotThere) {
  const std::string ready = R"({"type":"ContainersReady","status":"True"})";
  // A pod waiting for a node: it has this condition and no ContainersReady, so the report has to
  // take its reason from here and give the status as Unknown.
  const std::string unschedulable = R"({"type":"PodScheduled","status":"False","reason":"Unschedulable"})";
  struct Case {
    const char* name;
    std::vector<std::string> lists;
    const char* entries;  // the JSON form
    // A runtime namespace without pods counts as one test and one failure, while an empty
    // cert-manager or istio-system counts as nothing. The second row thus has two ready pods and
    // the empty "apps": 3 tests, 1 failure. The first row has only the two empty runtime
    // namespaces: 2 and 2.
    const char* junit;    // tests and failures
  } cases[] = {
      {"empty cluster",
       {PodList({}), PodList({}), PodList({}), PodList({})},
       R"([{"namespace":"zorvan-system","pod":"","reason":"NoPods","status":"False"},)"
       R"({"namespace":"apps","pod":"","reason":"NoPods","status":"False"}])",
       "tests=\"2\" failures=\"2\""},
      {"operators only",
       {PodList({PodJson("cert-manager", "cm", ready)}), PodList({}),
        PodList({PodJson("zorvan-system", "manager", ready)}), PodList({})},
       R"([{"namespace":"apps","pod":"","reason":"NoPods","status":"False"}])",
       "tests=\"3\" failures=\"1\""},
      {"pending pod",
       {PodList({}), PodList({PodJson("istio-system", "istiod", unschedulable)}),
        PodList({PodJson("zorvan-system", "manager", ready)}),
        PodList({PodJson("apps", "new", ""), PodJson("apps", "runtime", ready)})},
       R"([{"namespace":"istio-system","pod":"istiod","reason":"Unschedulable","status":"Unknown"},)"
       R"({"namespace":"apps","pod":"new","reason":"NoContainersReadyCondition","status":"Unknown"}])",
       "tests=\"4\" failures=\"2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink((folder_ + "/kubectl.calls").c_str());
    // One set of lists serves both forms of the report, since the calls are counted from 0 again
    // before the second.
    PodLists(c.lists);
    EXPECT_EQ(Report("json").error().message(), std::string("one or more pods is not ready: ") + c.entries);
    ::unlink((folder_ + "/kubectl.calls").c_str());
    ASSERT_TRUE(Report("junit").ok());
    EXPECT_THAT(stderr_, HasSubstr(c.junit));
  }
  // The output is still that of the last case. A pod without any condition has no reason to
  // borrow, so the report supplies one of its own.
  EXPECT_THAT(stderr_, HasSubstr("<testcase classname=\"apps\" name=\"new\" status=\"Unknown\">"
                                 "<error message=\"NoContainersReadyCondition\"/></testcase>"));
  ::unlink((folder_ + "/kubectl.calls").c_str());
  PodLists({PodList({}), PodList({}), PodList({}), PodList({})});
  EXPECT_FALSE(Report("json").ok());
  // With no pod to name, the kind and the name read together as a phrase: pods in namespace
  // zorvan-system. Of the two empty runtime namespaces this is the one queried first.
  EXPECT_EQ(pending_, (Pending{"pods", "in namespace zorvan-system", "none found"}));
  ::unlink((folder_ + "/kubectl.calls").c_str());
  PodLists({PodList({}), PodList({}), PodList({}), PodList({})});
  ASSERT_TRUE(Report("junit").ok());
  // The testcase of an empty namespace has an empty name, as there is no pod, and the namespace as
  // its class name.
  EXPECT_THAT(stderr_, HasSubstr("<testcase classname=\"zorvan-system\" name=\"\" status=\"False\">"
                                 "<error message=\"NoPods\"/></testcase>"));
}

// Every pod looked at, with what was found of it, beside the verdict of the
// plain report.
TEST_F(ReadinessTest, PodStatesListEveryPod) {
  const std::string ready = R"({"type":"ContainersReady","status":"True"})";
  // The lists hold one example of each outcome: ready, finished, never scheduled, an empty runtime
  // namespace and containers not ready.
  PodLists({
      PodList({PodJson("cert-manager", "cm", ready)}),
      PodList({PodJson("istio-system", "job",
                       R"({"type":"ContainersReady","status":"False","reason":"PodCompleted"})"),
               PodJson("istio-system", "new",
                       R"({"type":"PodScheduled","status":"False","reason":"Unschedulable"})")}),
      PodList({}),
      PodList({PodJson("apps", "crash",
                       R"({"type":"ContainersReady","status":"False","reason":"ContainersNotReady"})")}),
  });
  CapturedStream err(STDERR_FILENO);
  const Readiness states = KubectlPodStates({}, "apps");
  // The states are returned in the result only; neither a JUnit document nor anything else reaches
  // standard error.
  EXPECT_EQ(err.Finish(), "");
  EXPECT_THAT(states.status.error().message(), ::testing::StartsWith("one or more pods is not ready: [{"));
  // The first thing not ready in the order read, so the waiting istio-system pod comes before the
  // empty zorvan-system and the crashed pod.
  EXPECT_EQ(states.pending, (Pending{"pod", "istio-system/new", "ContainersReady: Unknown, Unschedulable"}));
  // Ready things are listed as well, with an empty reason. The finished job has ready set to true
  // and only its state tells it from a running pod. The empty namespace stands at its place in the
  // order, with its name in both name fields.
  EXPECT_THAT(
      states.checked,
      ElementsAre(
          Checked{"pod", "cert-manager", "cm", true, "ready", ""},
          Checked{"pod", "istio-system", "job", true, "completed", ""},
          Checked{"pod", "istio-system", "new", false, "not ready",
                  "ContainersReady: Unknown, Unschedulable"},
          Checked{"namespace", "zorvan-system", "zorvan-system", false, "no pods", "none found"},
          Checked{"pod", "apps", "crash", false, "not ready", "ContainersReady: False, ContainersNotReady"}));

  ::unlink((folder_ + "/kubectl.calls").c_str());
  PodLists({PodList({}), PodList({}), PodList({PodJson("zorvan-system", "manager", ready)}),
            PodList({PodJson("apps", "runtime", ready)})});
  const Readiness all_ready = KubectlPodStates({}, "apps");
  EXPECT_TRUE(all_ready.status.ok());
  // The two runtime pods only: cert-manager and istio-system are empty here, which is neither a
  // failure nor an entry.
  EXPECT_EQ(all_ready.checked.size(), 2u);

  ::unlink((folder_ + "/kubectl.calls").c_str());
  // Three lists are enough, because the third cannot be parsed and the report ends there, before
  // "apps" is queried.
  PodLists({PodList({}), PodList({}), "garbage"});
  const Readiness unreadable = KubectlPodStates({}, "apps");
  EXPECT_THAT(unreadable.status.error().message(),
              ::testing::StartsWith("unable to check the pods of namespace zorvan-system: "));
  // The two empty namespaces read before it left no entries, so the one that could not be read
  // stands alone.
  ASSERT_EQ(unreadable.checked.size(), 1u);
  EXPECT_EQ(unreadable.checked[0].kind, "namespace");
  EXPECT_EQ(unreadable.checked[0].state, "unknown");
  // The entry has the bare cause; the status message above puts the namespace in front of it.
  EXPECT_THAT(unreadable.checked[0].reason, ::testing::StartsWith("unable to parse kubectl json output: "));
}

TEST_F(ReadinessTest, ReportWithoutNotReadyPods) {
  // Without a call number the script answers all the queries alike, in both reports, so the calls
  // need not be counted from 0 again.
  Script("kubectl",
         "out " + PodList({PodJson("any", "p", R"({"type":"ContainersReady","status":"True"})")}) + "\n");
  EXPECT_TRUE(Report("json").ok());
  EXPECT_EQ(stderr_, "");
  ASSERT_TRUE(Report("junit").ok());
  // One pod for each of four queries gives 4 tests. The document is written even when nothing
  // failed, with an empty testsuite.
  EXPECT_EQ(stderr_,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite tests=\"4\" failures=\"0\" "
            "name=\"velm-internal/zorvan-mivra-setup\"></testsuite></testsuites>");
}

TEST_F(ReadinessTest, ReportCountsTheGivenNamespaceTwiceWhenItRepeatsOne) {
  Script("kubectl",
         "out " + PodList({PodJson("zorvan-system", "p", R"({"type":"ContainersReady","status":"True"})")}) +
             "\n");
  CapturedStream err(STDERR_FILENO);
  // Called directly because Report has "apps" built in. zorvan-system is queried as the runtime's
  // namespace and again as the given one, so its pod counts twice; leaving out the repeat would
  // give 3 tests instead of 4.
  EXPECT_TRUE(KubectlCheckReady({}, "zorvan-system", "junit").status.ok());
  EXPECT_THAT(err.Finish(), HasSubstr("tests=\"4\" failures=\"0\""));
}

// A namespace whose pods are unknown must not pass as one whose pods are
// ready, in either form of the report.
TEST_F(ReadinessTest, ReportFailsWhenANamespaceCannotBeListed) {
  for (const char* format : {"junit", "json"}) {
    SCOPED_TRACE(format);
    ::unlink((folder_ + "/kubectl.calls").c_str());
    // The istio-system pod has no conditions and would be reported as not ready, but the
    // unreadable namespace after it decides the message.
    PodLists({PodList({}), PodList({PodJson("istio-system", "p", "")}), "garbage", PodList({})});
    EXPECT_THAT(Report(format).error().message(),
                ::testing::StartsWith("unable to check the pods of namespace zorvan-system: unable to parse "
                                      "kubectl json output: "));
    // Holds for "junit" too: a report that cannot be completed writes no partial document.
    EXPECT_EQ(stderr_, "");
    ::unlink((folder_ + "/kubectl.calls").c_str());
    PodLists({PodList({}), PodList({})});
    // Replaces the answer to the third call, the one for zorvan-system, with an error text and
    // exit status 1. The escaped \n belongs to the text that is printed, the real one ends the
    // script line.
    Script("kubectl", "err Forbidden\\n\nexit 1\n", 2);
    EXPECT_EQ(Report(format).error().message(),
              "unable to check the pods of namespace zorvan-system: error executing 'kubectl get pods' "
              "command: exit status 1: Forbidden");
    EXPECT_EQ(stderr_, "");
  }
}

// Each row is one answer of kubectl and the verdict on it. Running and complete both count as
// running. Without a state the Available condition decides, wherever it stands in the list, and
// Progressing alone is not enough.
TEST_F(ReadinessTest, IsRunningVerdicts) {
  struct Case {
    const char* name;
    const char* output;
    bool running;
    const char* debug_status;  // empty: no debug line
  } cases[] = {
      {"not found", "", false, ""},
      {"empty object", "{}", false, ""},
      {"null", "null", false, ""},
      {"state Running", R"({"status":{"state":"Running"}})", true, "Running"},
      {"state complete", R"({"status":{"state":"complete"}})", true, "complete"},
      {"state creating", R"({"status":{"state":"creating"}})", false, "creating"},
      {"no status", R"({"metadata":{}})", false, ""},
      {"status not an object", R"({"status":"up"})", false, ""},
      {"available then progressing",
       R"({"status":{"conditions":[{"type":"Available","status":"True"},{"type":"Progressing","status":"True"}]}})",
       true, "Available"},
      {"progressing then available",
       R"({"status":{"conditions":[{"type":"Progressing","status":"True"},{"type":"Available","status":"True"}]}})",
       true, "Available"},
      {"not available",
       R"({"status":{"conditions":[{"type":"Available","status":"False"},{"type":"Progressing","status":"True"}]}})",
       false, ""},
      {"only progressing", R"({"status":{"conditions":[{"type":"Progressing","status":"True"}]}})", false,
       ""},
      {"no conditions", R"({"status":{"conditions":[]}})", false, ""},
      {"malformed condition", R"({"status":{"conditions":[{"type":"Available"},"x"]}})", false, ""},
  };
  // The debug line tells which status decided the verdict. The switch outlives the test, so it is
  // turned off again after the loop.
  log::DebugEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("resource", c.output);
    Script("kubectl", "out-file resource\n");
    CapturedStream err(STDERR_FILENO);
    Result<bool> running = IsRunning({}, "deployment", "zorvan-system", "manager");
    // Finished before the first assertion, so that the text holds only what IsRunning wrote.
    const std::string debug = err.Finish();
    // Odd answers such as null or a status that is a string still succeed: they mean "not
    // running", not an error.
    ASSERT_TRUE(running.ok()) << running.error().message();
    EXPECT_EQ(*running, c.running);
    if (*c.debug_status == '\0') {
      EXPECT_EQ(debug, "");
    } else {
      // The pattern must match the whole output, so there is exactly one line. The source line
      // number is left open, as it shifts with every edit of readiness.cc.
      EXPECT_THAT(debug,
                  ::testing::MatchesRegex("DEBUG readiness\\.cc:[0-9]+  - kubectl -n zorvan-system get "
                                          "deployment/manager, status: " +
                                          std::string(c.debug_status) + "\n"));
    }
  }
  log::DebugEnabled = false;
  // With --ignore-not-found kubectl prints nothing and succeeds for a missing resource, which is
  // the case of the first row.
  EXPECT_THAT(Args("kubectl"), ElementsAre("get", "deployment", "-n", "zorvan-system", "manager", "-o",
                                           "json", "--ignore-not-found"));
}

TEST_F(ReadinessTest, ComponentChecks) {
  struct Case {
    const char* name;
    std::function<Readiness()> check;
    // The expected command is also the source of the expected entries: word 1 is the kind, word 3
    // the namespace and word 4 the name.
    std::vector<std::string> args;
    const char* not_running;
  } cases[] = {
      {"controller",
       [] { return CheckReadyController({}); },
       {"get", "deployment", "-n", "zorvan-system", "zorvan-controller-manager", "-o", "json",
        "--ignore-not-found"},
       "ready check failed: zorvan-controller-manager is not running"},
      {"datastore",
       [] { return CheckReadyDatastore({}, "apps"); },
       {"get", "zorvandatastore", "-n", "apps", "default", "-o", "json", "--ignore-not-found"},
       "ready check failed: zorvandatastore default is not running"},
      {"telemetry",
       [] { return CheckReadyTelemetry({}, "apps"); },
       {"get", "zorvantelemetry", "-n", "apps", "zorvan-telemetry", "-o", "json", "--ignore-not-found"},
       "ready check failed: zorvantelemetry zorvan-telemetry is not running"},
      {"redis",
       [] { return CheckReadyRedis({}, "apps"); },
       {"get", "zorvanredis", "-n", "apps", "default", "-o", "json", "--ignore-not-found"},
       "ready check failed: zorvanredis default is not running"},
      {"organization",
       [] { return CheckReadyOrg({}, "apps", "org-1a2b"); },
       {"get", "zorvanorganization", "-n", "apps", "org-1a2b", "-o", "json", "--ignore-not-found"},
       "ready check failed: zorvanorganization org-1a2b is not running"},
      {"environment",
       [] { return CheckReadyEnv({}, "apps", "env-3c4d"); },
       {"get", "zorvanenvironment", "-n", "apps", "env-3c4d", "-o", "json", "--ignore-not-found"},
       "ready check failed: zorvanenvironment env-3c4d is not running"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("kubectl", "out {\"status\":{\"state\":\"Running\"}}\n");
    const Readiness running = c.check();
    EXPECT_TRUE(running.status.ok());
    EXPECT_THAT(running.checked, ElementsAre(Checked{c.args[1], c.args[3], c.args[4], true, "running", ""}));
    // The calls add up over the whole loop, so the latest one is at the count less one.
    EXPECT_EQ(Args("kubectl", Calls("kubectl") - 1), c.args);
    Script("kubectl", "out {\"status\":{\"state\":\"creating\"}}\n");
    const Readiness creating = c.check();
    EXPECT_EQ(creating.status.error().message(), c.not_running);
    // The state that kubectl reported goes into the reason, while the message above only says that
    // the resource is not running.
    EXPECT_EQ(creating.pending, (Pending{c.args[1], c.args[4], "state: creating"}));
    EXPECT_THAT(creating.checked, ElementsAre(Checked{c.args[1], c.args[3], c.args[4], false, "not running",
                                                      "state: creating"}));
  }

  Script("kubectl", "err Unauthorized\\n\nexit 1\n");
  const Readiness unreadable = CheckReadyEnv({}, "apps", "env-3c4d");
  // The status puts "ready check failed: " in front of the cause. The pending reason below is the
  // same text without it, and the checked entry repeats that reason with the state "unknown".
  EXPECT_EQ(unreadable.status.error().message(),
            "ready check failed: error executing 'kubectl -n apps get zorvanenvironment env-3c4d' command: "
            "exit status 1: Unauthorized");
  EXPECT_EQ(unreadable.pending.reason,
            "error executing 'kubectl -n apps get zorvanenvironment env-3c4d' command: exit status 1: "
            "Unauthorized");
  EXPECT_THAT(unreadable.checked, ElementsAre(Checked{"zorvanenvironment", "apps", "env-3c4d", false,
                                                      "unknown", unreadable.pending.reason}));
  // A warning on standard error with exit status 0 does not disturb the verdict, which is read
  // from standard output alone.
  Script("kubectl", "err Warning: deprecated\\n\nout {\"status\":{\"state\":\"Running\"}}\n");
  EXPECT_TRUE(CheckReadyEnv({}, "apps", "env-3c4d").status.ok());

  // What is not there is not ready; neither is an answer without an object.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("kubectl", "exit 0\n");
    const Readiness missing = c.check();
    // Cuts "running" off the expected message and puts the other ending on: "ready check failed:
    // zorvanredis default is not running" becomes "ready check failed: zorvanredis default is not
    // installed in namespace apps". This needs each not_running text to end in "running".
    const std::string not_installed = std::string(c.not_running, strlen(c.not_running) - strlen("running")) +
                                      "installed in namespace " + c.args[3];
    EXPECT_EQ(missing.status.error().message(), not_installed);
    EXPECT_EQ(missing.pending, (Pending{c.args[1], c.args[4], "not installed"}));
    EXPECT_THAT(missing.checked, ElementsAre(Checked{c.args[1], c.args[3], c.args[4], false, "not installed",
                                                     "not installed"}));
    // An answer that is there but empty of content differs from no output at all: it gives "not
    // running" instead of "not installed".
    for (const char* empty : {"{}", "null"}) {
      Script("kubectl", std::string("out ") + empty + "\n");
      EXPECT_EQ(c.check().status.error().message(), c.not_running);
    }
  }
  Script("kubectl", "exit 0\n");
  // Written out in full, as a check on the messages that the loop derives. The controller takes no
  // namespace and is looked for in zorvan-system.
  EXPECT_EQ(CheckReadyController({}).status.error().message(),
            "ready check failed: zorvan-controller-manager is not installed in namespace zorvan-system");
  Script("kubectl", "out {oops\n");
  // Output that cannot be parsed is an error of its own and is not taken for a missing resource.
  EXPECT_THAT(CheckReadyRedis({}, "apps").status.error().message(),
              ::testing::StartsWith("ready check failed: unable to parse kubectl json output: "));
}

}  // namespace
}  // namespace zorvan::cluster

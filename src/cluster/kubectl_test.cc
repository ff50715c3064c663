#include "cluster/kubectl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>

#include "support/captured_stream.h"
#include "support/stand_in_fixture.h"

namespace zorvan::cluster {
namespace {

using test_support::CapturedStream;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ArgList = std::vector<std::string>;

// ManifestPieces is a span and owns nothing, so the piece it refers to is static and outlives the
// return.
ManifestPieces OneManifest() {
  static const std::string_view manifest = "m";
  return {&manifest, 1};
}

// Reduces a diff result to success or failure, so that it fits the Status callbacks of the case
// table. Whether anything would change is lost here.
Status Compared(const Result<bool>& changes) {
  if (!changes) return changes.error();
  return Ok();
}

// Fixture that runs one wrapper call at a time and keeps what it wrote. Each Capture replaces the
// text of the one before, so a test must check stdout_ and stderr_ before it captures again.
class KubectlTest : public test_support::StandInTest {
 protected:
  // Runs `call` with both of our output streams captured.
  Status Capture(const std::function<Status()>& call) {
    // Both captures are in place before the call and finished after it, so the echoed lines of the
    // child and our own messages land in the same text.
    CapturedStream out(STDOUT_FILENO);
    CapturedStream err(STDERR_FILENO);
    Status status = call();
    stdout_ = out.Finish();
    stderr_ = err.Finish();
    return status;
  }
  std::string stdout_;
  std::string stderr_;
};

TEST_F(KubectlTest, ArgumentsOfEveryWrapper) {
  // Each case names a call and the full argument list it must produce, in order. The order follows
  // kubectlExec: the verb and its flags, any prune flags, the timeout, --validate, --dry-run, and
  // the manifest flags last.
  struct Case {
    const char* name;
    const char* program;
    std::function<Status()> call;
    ArgList args;
  } cases[] = {
      {"apply",
       "kubectl",
       [] { return KubectlApply({}, "m", "", false, true, 0); },
       {"apply", "-v=0", "--timeout=3m", "-f", "-"}},
      {"apply, dry run, no validation",
       "kubectl",
       [] { return KubectlApply({}, "m", "server", false, false, 7); },
       {"apply", "-v=7", "--timeout=3m", "--validate=false", "--dry-run=server", "-f", "-"}},
      {"apply, negative verbosity",
       "kubectl",
       [] { return KubectlApply({}, "m", "client", false, true, -3); },
       {"apply", "-v=-3", "--timeout=3m", "--dry-run=client", "-f", "-"}},
      {"server-side apply",
       "kubectl",
       [] { return KubectlApplyForceServerSide({}, "m", "", false, false, 2); },
       {"apply", "--server-side", "--force-conflicts", "-v=2", "--timeout=3m", "--validate=false", "-f",
        "-"}},
      {"server-side apply, previewed by the server",
       "kubectl",
       [] { return KubectlApplyForceServerSide({}, "m", "server", false, false, 2); },
       {"apply", "--server-side", "--force-conflicts", "-v=2", "--timeout=3m", "--validate=false",
        "--dry-run=server", "-f", "-"}},
      {"server-side apply, none is no dry run",
       "kubectl",
       [] { return KubectlApplyForceServerSide({}, "m", "none", false, false, 2); },
       {"apply", "--server-side", "--force-conflicts", "-v=2", "--timeout=3m", "--validate=false", "-f",
        "-"}},
      {"server-side apply never with a client dry run",
       "kubectl",
       [] { return KubectlApplyForceServerSide({}, "m", "1", false, false, 2); },
       {"apply", "-v=2", "--timeout=3m", "--validate=false", "--dry-run=client", "-f", "-"}},
      {"apply, false is no dry run",
       "kubectl",
       [] { return KubectlApply({}, "m", "false", false, true, 0); },
       {"apply", "-v=0", "--timeout=3m", "-f", "-"}},
      {"apply, pruning by the selector among the kinds listed",
       "kubectl",
       [] {
         // Prune flags come between the verbosity and --timeout, with one --prune-allowlist for
         // each kind. The selector stays a single argument although it contains a comma.
         return KubectlApply({}, OneManifest(), "server", false, true, 0,
                             PruneArguments{"a=b,c=d", {"core/v1/Secret", "zorvan.io/v1alpha1/ZorvanRoute"}});
       },
       {"apply", "-v=0", "--prune", "--selector=a=b,c=d", "--prune-allowlist=core/v1/Secret",
        "--prune-allowlist=zorvan.io/v1alpha1/ZorvanRoute", "--timeout=3m", "--dry-run=server", "-f", "-"}},
      {"diff",
       "kubectl",
       [] { return Compared(KubectlDiff({}, OneManifest(), false, 3)); },
       {"diff", "-v=3", "-f", "-"}},
      {"diff, showing what pruning removes",
       "kubectl",
       [] {
         // A diff takes the same prune flags as the apply but has no --timeout, because RunDiff
         // builds its own argument list.
         return Compared(
             KubectlDiff({}, OneManifest(), false, 0, PruneArguments{"x in (a,b)", {"core/v1/ConfigMap"}}));
       },
       {"diff", "-v=0", "--prune", "--selector=x in (a,b)", "--prune-allowlist=core/v1/ConfigMap", "-f",
        "-"}},
      {"delete",
       "kubectl",
       [] { return KubectlDelete({}, "m", "", false, 1); },
       {"delete", "--ignore-not-found", "-v=1", "--timeout=3m", "-f", "-"}},
      {"delete, dry run",
       "kubectl",
       [] { return KubectlDelete({}, "m", "true", false, 1); },
       {"delete", "--ignore-not-found", "-v=1", "--timeout=3m", "--dry-run=client", "-f", "-"}},
      {"oc", "oc", [] { return OCExec({}, {"apply"}, "m", "", false); }, {"apply", "-f", "-"}},
      {"oc apply, dry run",
       "oc",
       [] { return OCExec({}, {"apply"}, "m", "server", false); },
       {"apply", "--dry-run=server", "--validate=false", "-f", "-"}},
      {"oc delete has no --validate",
       "oc",
       [] { return OCExec({}, {"delete"}, "m", "client", false); },
       {"delete", "--dry-run=client", "-f", "-"}},
      {"oc apply, FALSE is no dry run",
       "oc",
       [] { return OCExec({}, {"apply"}, "m", "FALSE", false); },
       {"apply", "-f", "-"}},
      {"oc, no manifest",
       "oc",
       [] { return OCExec({}, {"apply"}, "", "server", false); },
       {"apply", "--dry-run=server", "--validate=false"}},
      {"wait",
       "kubectl",
       [] {
         // Every pair becomes one word: "-n" and "cert-manager" give "-n=cert-manager", and an
         // empty value gives the bare name. The server dry run adds no argument, but unlike a
         // client one it does not skip the wait.
         return KubectlWait(
             {}, {{"-n", "cert-manager"}, {"--for", "condition=available"}, {"deployment/a", ""}}, "server");
       },
       {"wait", "-n=cert-manager", "--for=condition=available", "deployment/a"}},
      {"query",
       "kubectl",
       [] {
         // The empty connection puts nothing before the verb; the timeout test below shows the
         // flag that a bounded one adds.
         return KubectlExecWithReturn({}, "get", {"crd", "-o", "name"}).status;
       },
       {"get", "crd", "-o", "name"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Capture(c.call).ok()) << stderr_;
    EXPECT_THAT(Args(c.program, Calls(c.program) - 1), ElementsAreArray(c.args));
  }
}

TEST_F(KubectlTest, ManifestIsTheChildsInput) {
  // The separator and the final newline must reach the child unchanged, byte for byte.
  const std::string manifest = "kind: A\n---\nkind: B\n";
  ASSERT_TRUE(Capture([&] { return KubectlApply({}, manifest, "", false, true, 0); }).ok());
  EXPECT_EQ(Input("kubectl"), manifest);
  // An empty manifest also leaves out "-f -", and the child finds its input empty.
  ASSERT_TRUE(Capture([] { return OCExec({}, {"apply"}, "", "", false); }).ok());
  EXPECT_EQ(Input("oc"), "");
}

TEST_F(KubectlTest, PrintYamlWritesTheManifestAndStillRuns) {
  ASSERT_TRUE(Capture([] { return KubectlApply({}, "kind: A", "client", true, true, 0); }).ok());
  // The newline is added to the printed copy only; the child's input below is the manifest without
  // it.
  EXPECT_EQ(stdout_, "kind: A\n");
  EXPECT_THAT(Args("kubectl"), ElementsAre("apply", "-v=0", "--timeout=3m", "--dry-run=client", "-f", "-"));
  EXPECT_EQ(Input("kubectl"), "kind: A");

  ASSERT_TRUE(Capture([] { return OCExec({}, {"apply"}, "kind: B", "", true); }).ok());
  EXPECT_EQ(stdout_, "kind: B\n");
}

TEST_F(KubectlTest, PrintYamlFailureStartsNothing) {
  // Closing standard output makes the print fail. The saved descriptor is put back before the
  // checks, so that their own reports can be written.
  const int saved = ::dup(STDOUT_FILENO);
  ::close(STDOUT_FILENO);
  Status status = KubectlApply({}, "kind: A", "", true, true, 0);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(status.error().message(),
            "unable to print yaml config: unable to write output: bad file descriptor");
  // The manifest is printed before the child is started, so a failed print leaves the cluster
  // untouched.
  EXPECT_EQ(Calls("kubectl"), 0);
}

TEST_F(KubectlTest, EchoesAllOutputLinesThenAllErrorLines) {
  // The script alternates between the streams, yet all output lines are expected first. Carriage
  // returns before a newline are dropped, a line holding nothing else stays as an empty line, and
  // "e2" and "o2" gain the newline they lack.
  Script("kubectl", "read-input\nerr e1\\r\\n\nout o1\\r\\n\\r\\n\nerr e2\nout o2\n");
  ASSERT_TRUE(Capture([] { return KubectlApply({}, "m", "", false, true, 0); }).ok());
  EXPECT_EQ(stdout_, "");
  EXPECT_EQ(stderr_, "o1\n\no2\ne1\ne2\n");
}

// Checks when a failing child counts as success. That takes a hidden line that a rule tolerates,
// no other problem on the error stream, and exit status 1; a case that breaks any of the three
// must fail. A client dry run tolerates a missing kind on either stream, while an oc delete
// tolerates NotFound on the error stream only. Blank lines and kubectl's hint about CRDs do not
// count as other problems, though they are still echoed.
TEST_F(KubectlTest, ToleranceRules) {
  struct Case {
    const char* name;
    std::function<Status()> call;
    const char* program;
    const char* script;
    const char* error;  // empty: success
    const char* echoed;
  } cases[] = {
      {"client dry run hides a missing kind", [] { return KubectlApply({}, "m", "client", false, true, 0); },
       "kubectl", "out created\\n\nerr error: no matches for kind \"X\"\\n\nexit 1\n", "", "created\n"},
      {"\"true\" is a client dry run too", [] { return KubectlDelete({}, "m", "true", false, 0); }, "kubectl",
       "out no matches for kind \"X\"\\n\nexit 1\n", "", ""},
      {"server dry run does not tolerate", [] { return KubectlApply({}, "m", "server", false, true, 0); },
       "kubectl", "err no matches for kind \"X\"\\n\nexit 1\n",
       "error applying k8s config via kubectl: exit status 1", "no matches for kind \"X\"\n"},
      {"\"True\" is a client dry run too", [] { return KubectlApply({}, "m", "True", false, true, 0); },
       "kubectl", "err no matches for kind \"X\"\\n\nexit 1\n", "", ""},
      {"no dry run", [] { return KubectlApply({}, "m", "", false, true, 0); }, "kubectl",
       "out no matches for kind \"X\"\\n\nexit 2\n", "error applying k8s config via kubectl: exit status 2",
       "no matches for kind \"X\"\n"},
      {"kubectl does not tolerate NotFound", [] { return KubectlDelete({}, "m", "", false, 0); }, "kubectl",
       "err Error: NotFound\\n\nexit 1\n", "error applying k8s config via kubectl: exit status 1",
       "Error: NotFound\n"},
      {"oc delete tolerates NotFound on its error stream",
       [] { return OCExec({}, {"delete"}, "m", "", false); }, "oc",
       "out deleted\\n\nerr b NotFound\\n\nerr \\n\nerr c NotFound\\n\nexit 1\n", "", "deleted\n\n"},
      {"other errors beside NotFound fail the delete", [] { return OCExec({}, {"delete"}, "m", "", false); },
       "oc", "err a\\n\nerr b NotFound\\n\nerr c\\n\nexit 1\n",
       "error applying k8s config via oc: exit status 1", "a\nc\n"},
      {"oc apply does not tolerate NotFound", [] { return OCExec({}, {"apply"}, "m", "", false); }, "oc",
       "err Error from server (NotFound): namespaces \\\"x\\\" not found\\n\nexit 1\n",
       "error applying k8s config via oc: exit status 1",
       "Error from server (NotFound): namespaces \"x\" not found\n"},
      {"a missing kind does not hide another error",
       [] { return KubectlApply({}, "m", "client", false, true, 0); }, "kubectl",
       "err error: no matches for kind \"X\"\\n\nerr Error from server (Forbidden): no\\n\nexit 1\n",
       "error applying k8s config via kubectl: exit status 1", "Error from server (Forbidden): no\n"},
      {"kubectl's hint after a missing kind is no other error",
       [] { return KubectlApply({}, "m", "client", false, true, 0); }, "kubectl",
       "err error: no matches for kind \"X\"\\n\nerr ensure CRDs are installed first\\n\nexit 1\n", "",
       "ensure CRDs are installed first\n"},
      {"oc does not tolerate NotFound on its output", [] { return OCExec({}, {"delete"}, "m", "", false); },
       "oc", "out NotFound\\n\nexit 1\n", "error applying k8s config via oc: exit status 1", "NotFound\n"},
      {"oc client dry run", [] { return OCExec({}, {"apply"}, "m", "client", false); }, "oc",
       "out no matches for kind\\n\nerr no matches for kind\\n\nexit 1\n", "", ""},
      // Only a normal exit with status 1 can be tolerated: the OOM killer or
      // a CI job's SIGKILL may have cut the work short.
      {"a killed oc is never tolerated", [] { return OCExec({}, {"delete"}, "m", "", false); }, "oc",
       "err NotFound\\n\nkill 15\n", "error applying k8s config via oc: signal: terminated", ""},
      {"a killed kubectl is never tolerated", [] { return KubectlApply({}, "m", "client", false, true, 0); },
       "kubectl", "out no matches for kind \"X\"\\n\nkill 9\n",
       "error applying k8s config via kubectl: signal: killed", ""},
      {"nor is another exit status", [] { return KubectlDelete({}, "m", "true", false, 0); }, "kubectl",
       "err no matches for kind \"X\"\\n\nexit 2\n", "error applying k8s config via kubectl: exit status 2",
       ""},
      {"killed", [] { return KubectlApply({}, "m", "", false, true, 0); }, "kubectl", "kill 9\n",
       "error applying k8s config via kubectl: signal: killed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each script reads its input first, so that a case ends by its exit or signal and not by a
    // failed write of the manifest.
    Script(c.program, std::string("read-input\n") + c.script);
    Status status = Capture(c.call);
    EXPECT_EQ(status.ok() ? "" : status.error().message(), c.error);
    // Tolerated lines are hidden even when the run fails in the end: in the "a\nc\n" case the
    // NotFound line between them is gone.
    EXPECT_EQ(stderr_, c.echoed);
  }
}

// An over-long line is cut; the lines after it are still read, echoed and
// filtered, and the cut is reported.
TEST_F(KubectlTest, OverLongLinesAreCutAndTheLinesAfterThemKept) {
  // The run of 3000000 characters is echoed as its first 65535. The newline that opens the
  // script's next output ends the long line, so "after" is a line of its own.
  const std::string cut(65535, 'y');
  Script("kubectl", "read-input\nout before\\n\nout-run 3000000\nout \\nafter\\n\nerr e\\n\nexit 0\n");
  // A cut line is reported on the error stream but does not fail a child that exits with 0.
  ASSERT_TRUE(Capture([] { return KubectlApply({}, "m", "", false, true, 0); }).ok());
  // Compared inside EXPECT_TRUE, so a mismatch does not print tens of thousands of characters.
  EXPECT_TRUE(stderr_ ==
              "before\n" + cut + "\nafter\ne\nerror reading kubectl stdout: bufio.Scanner: token too long\n");

  Script("oc", "read-input\nout o\\n\nerr-file long\nexit 1\n");
  // NotFound comes after the cut line and is still filtered out of the echo. The other lines count
  // as problems of their own, so exit status 1 remains a failure.
  WriteFile("long", "first\n" + std::string(70000, 'z') + "\nNotFound\nlast\n");
  EXPECT_EQ(Capture([] { return OCExec({}, {"delete"}, "m", "", false); }).error().message(),
            "error applying k8s config via oc: exit status 1");
  EXPECT_TRUE(stderr_ == "o\nfirst\n" + std::string(65535, 'z') +
                             "\nlast\nerror reading oc stderr: bufio.Scanner: token too long\n");
}

TEST_F(KubectlTest, MissingPrograms) {
  HidePrograms();
  EXPECT_EQ(Capture([] { return KubectlApply({}, "m", "", false, true, 0); }).error().message(),
            "unable to start kubectl command: exec: \"kubectl\": executable file not found in $PATH");
  // The advice about the PATH belongs to oc's wording; kubectl's has none.
  EXPECT_EQ(Capture([] { return OCExec({}, {"apply"}, "m", "", false); }).error().message(),
            "unable to start oc command (please make sure oc is in the PATH): exec: \"oc\": executable file "
            "not found in $PATH");
  // KubectlWait does not go through DescribeFailure and words its errors itself, so its message is
  // checked separately.
  EXPECT_EQ(Capture([] {
              return KubectlWait({}, {{"--for", "x"}}, "");
            })
                .error()
                .message(),
            "unable to start kubectl command: exec: \"kubectl\": executable file not found in $PATH");
  KubectlOutput query = KubectlExecWithReturn({}, "get", {"crd"});
  // The trailing ": " is expected: the status always appends the error stream, which is empty when
  // nothing was started.
  EXPECT_EQ(query.status.error().message(), "exec: \"kubectl\": executable file not found in $PATH: ");
}

TEST_F(KubectlTest, InputWriteFailure) {
  Script("kubectl", "close-input\nexit 1\n");
  Script("oc", "close-input\nexit 1\n");
  // 4 << 20 is 4194304 bytes, far more than a pipe holds by default, so the write cannot complete
  // unless the child reads.
  const std::string manifest(4 << 20, 'm');
  // The failed write is reported in place of the child's exit status 1, because RunStreaming
  // returns at once for any step other than the exit.
  EXPECT_EQ(Capture([&] { return KubectlApply({}, manifest, "", false, true, 0); }).error().message(),
            "unable to write stdin to kubectl command: write |1: broken pipe");
  EXPECT_EQ(
      Capture([&] { return OCExec({}, {"apply"}, manifest, "", false); }).error().message(),
      "unable to write stdin to oc command (please make sure oc is in the PATH): write |1: broken pipe");
}

TEST_F(KubectlTest, QueryReturnsOutputAndErrorText) {
  Script("kubectl", "out a.b\\n\nerr boom\\n\nout c.d\\n\nexit 1\n");
  KubectlOutput query = KubectlExecWithReturn({}, "get", {"crd"});
  // The output is returned even though the run failed; AllDefinitionsInstalled relies on that when
  // it excuses a failure.
  EXPECT_EQ(query.output, "a.b\nc.d\n");
  // The status keeps the error stream as written, newline included, while `reason` is trimmed to
  // one line for use inside other messages.
  EXPECT_EQ(query.status.error().message(), "exit status 1: boom\n");
  EXPECT_EQ(query.reason, "boom");

  Script("kubectl", "kill 9\n");
  // With an empty error stream the reason falls back to how the child ended.
  EXPECT_EQ(KubectlExecWithReturn({}, "get", {"crd"}).reason, "signal: killed");
}

// A query that never answers is stopped at its request timeout, which
// kubectl is also given.
TEST_F(KubectlTest, AQueryIsStoppedAtItsRequestTimeout) {
  Script("kubectl", "sleep 60\n");
  const Connection bounded("", "", *ParseRequestTimeout("500ms"));
  const auto start = std::chrono::steady_clock::now();
  KubectlOutput query = KubectlExecWithReturn(bounded, "get", {"crd"});
  // A wide margin for slow machines that still lies well under the script's 60 seconds, so waiting
  // for the child to finish would fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ(query.reason, "no answer from kubectl within 500ms (--request-timeout)");
  EXPECT_FALSE(query.status.ok());
  // kubectl gets the same limit as a flag, placed before the verb.
  EXPECT_THAT(Args("kubectl"), ElementsAre("--request-timeout=500ms", "get", "crd"));
  // Killed and waited for, if it got as far as going to sleep.
  const std::string sleeping = ReadFile("kubectl.0.sleeping");
  // The file is empty if the child was stopped before it began to sleep, and then there is no
  // process to look for.
  if (!sleeping.empty()) {
    // Signal 0 delivers nothing and only asks whether the process exists. A child killed but not
    // yet waited for would still exist, so a nonzero result shows that it was reaped too.
    EXPECT_NE(::kill(std::stoi(sleeping), 0), 0);
  }
  // Still empty, so the sleep did not run to its end.
  EXPECT_EQ(ReadFile("kubectl.0.woke"), "");
}

TEST_F(KubectlTest, WaitPassesOutputThroughAndSkipsClientDryRuns) {
  for (const char* dry_run : {"client", "true"}) {
    EXPECT_TRUE(Capture([&] { return KubectlWait({}, {{"--for", "x"}}, dry_run); }).ok());
  }
  // Both spellings of a client dry run return success before anything is started.
  EXPECT_EQ(Calls("kubectl"), 0);

  Script("kubectl", "out waited\\n\nerr timed out\\n\nexit 1\n");
  EXPECT_EQ(Capture([] {
              return KubectlWait({}, {{"--for", "x"}}, "server");
            })
                .error()
                .message(),
            "error applying k8s config via kubectl: exit status 1");
  // Both of kubectl's streams go to our standard error, which leaves standard output empty.
  EXPECT_EQ(stderr_, "waited\ntimed out\n");
  EXPECT_EQ(stdout_, "");
}

}  // namespace
}  // namespace zorvan::cluster

/*
 * Runs LoadConfigData on files written to a scratch folder and checks the merged values, the log
 * lines, the exact error texts and how often the context is asked for. The fixture's Load captures
 * standard error and hands back the result through a reference. The permission test does its load
 * in a forked child, because giving up root cannot be undone in the test process.
 */
#include "config/load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/file_system.h"
#include "support/captured_stream.h"
#include "support/scratch_directory.h"

namespace zorvan::config {
namespace {

namespace fs = std::filesystem;

// A scratch folder, and a current context that counts how often it is asked
// for.
class LoadTest : public testing::Test {
 protected:
  // The context that loading falls back on; empty when there is none.
  void SetContext(const std::string& context) { context_ = context; }

  std::string Write(const std::string& name, const std::string& text) { return scratch_.Write(name, text); }
  // Names a path without creating anything there, for missing files, FIFOs and links.
  std::string PathOf(const std::string& name) const { return scratch_.Join(name); }

  // Loads and returns what the logger wrote.
  std::string Load(const std::string& defaults, const std::string& overrides, Result<Config>& result) {
    // The log text is the return value, so the outcome of the load goes to `result`, assigned
    // while standard error is captured.
    return test_support::CaptureStderr([&] {
      result = LoadConfigData(defaults, overrides, [this] {
        ++contextAsked_;
        return context_;
      });
    });
  }

  test_support::ScratchDirectory scratch_;
  std::string context_;
  // GoogleTest builds a new fixture for each test, so the count starts at 0 every time.
  int contextAsked_ = 0;
};

// Gives both files values for the same keys, so that one load shows which side wins for each kind
// of field and that the fixed values beat both.
TEST_F(LoadTest, MergesBothFilesAndSetsTheFixedValues) {
  std::string defaults = Write("values.yaml",
                               "namespace: zorvan\norg: default-org\nzorvanUserID: '1'\n"
                               "cassandra: {hostNetwork: true, auth: {admin: {username: a, password: p}}}\n"
                               "envs: [{name: one}, {name: two}]\nvalidateOrg: true\n");
  // `unknownTopLevel` names no field. No vector for unknown keys is passed here, and the load must
  // succeed all the same.
  std::string overrides = Write("overrides.yaml",
                                "org: my-org\nzorvanUserID: '1000'\ncassandra: {hostNetwork: false}\n"
                                "envs: [{name: test}]\nvalidateOrg: false\nunknownTopLevel: 1\n");
  // Starts as an error, so a Load that never assigned its result would fail the check below.
  Result<Config> config = Error("not loaded");
  std::string logged = Load(defaults, overrides, config);
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(logged, "Parsing file: " + defaults + "\nParsing file: " + overrides + "\n");
  EXPECT_EQ(config->Namespace, "zorvan");
  EXPECT_EQ(config->Org, "my-org");
  // A plain false cannot be told from a key that was left out, so the default true stays.
  // `validateOrg` is optional and knows the difference, so its false wins.
  EXPECT_TRUE(config->Cassandra.HostNetwork);
  EXPECT_FALSE(*config->ValidateOrg);
  ASSERT_EQ(config->Environments.size(), 1u);
  EXPECT_EQ(config->Environments[0].Name, "test");
  // The password comes from the defaults, next to a username that the fixed values replace.
  EXPECT_EQ(config->Cassandra.Auth.Admin.Password, "p");

  // The files say '1' and '1000' for this key; neither survives.
  EXPECT_EQ(config->ZorvanUserID, "999");
  EXPECT_EQ(config->ZorvanGroupID, "998");
  EXPECT_EQ(config->EnvoyUserID, "101");
  EXPECT_EQ(config->EnvoyGroupID, "101");
  EXPECT_EQ(config->ZorvanControllerNamespace, "zorvan-system");
  EXPECT_EQ(config->IstioNamespace, "istio-system");
  EXPECT_EQ(config->ZorvanDiagnosticCollectorNamespace, "zorvan-diagnostic");
  EXPECT_EQ(config->CertManagerNamespace, "cert-manager");
  EXPECT_EQ(config->Cassandra.Auth.Admin.Username, "admin_user");
  EXPECT_EQ(config->Cassandra.Auth.DDL.Username, "ddl_user");
  EXPECT_EQ(config->Cassandra.Auth.DML.Username, "dml_user");
  EXPECT_EQ(config->RuntimeInstallDir, "/opt/zorvan/zorvan-runtime");
  EXPECT_EQ(config->Logger.PodServiceAccountName, "zorvan-logger-zorvan-telemetry");
}

struct ClusterNameCase {
  std::string defaults;
  std::string overrides;
  std::string context;  // empty: there is none
  std::string expected;
  int asked;  // once for each file that names no cluster
};

// LoadTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class ClusterNameTest : public LoadTest, public testing::WithParamInterface<ClusterNameCase> {};

TEST_P(ClusterNameTest, FollowsFilesThenContext) {
  const ClusterNameCase& test = GetParam();
  SetContext(test.context);
  Result<Config> config = Error("not loaded");
  Load(Write("values.yaml", test.defaults), Write("overrides.yaml", test.overrides), config);
  ASSERT_TRUE(config.ok()) << config.error().message();
  EXPECT_EQ(config->K8sCluster.Name, test.expected);
  EXPECT_EQ(contextAsked_, test.asked);
}

// In the second case the context fills the overrides' empty name and so beats `d` from the
// defaults. In the third it is asked too but has nothing to give, the name stays empty and the
// merge keeps `d`. In the last, both files lack a name, hence two questions.
INSTANTIATE_TEST_SUITE_P(Cases, ClusterNameTest,
                         testing::Values(ClusterNameCase{"k8sCluster: {name: d}", "k8sCluster: {name: o}",
                                                         "ctx", "o", 0},
                                         ClusterNameCase{"k8sCluster: {name: d}", "", "ctx", "ctx", 1},
                                         ClusterNameCase{"k8sCluster: {name: d}", "", "", "d", 1},
                                         ClusterNameCase{"", "k8sCluster: {name: o}", "ctx", "o", 1},
                                         ClusterNameCase{"", "", "", "", 2}));

// The single log line shows that the load stops at the status query, before the overrides are
// opened.
TEST_F(LoadTest, MissingOverridesIsTheStatusErrorAfterOneLine) {
  std::string defaults = Write("values.yaml", "org: x\n");
  std::string overrides = PathOf("missing.yaml");
  Result<Config> config = Error("not loaded");
  std::string logged = Load(defaults, overrides, config);
  ASSERT_FALSE(config.ok());
  EXPECT_EQ(config.error().message(), "stat " + overrides + ": no such file or directory");
  EXPECT_EQ(logged, "Parsing file: " + defaults + "\n");
}

TEST_F(LoadTest, FailuresCarryTheirContext) {
  std::string good = Write("good.yaml", "org: x\n");
  // The bad value stands on the third line of the file, and the message must count from the top of
  // the file, not from the nested record.
  std::string bad_shape = Write("shape.yaml", "org: x\nlogger:\n  replicaCount: three\n");
  std::string bad_syntax = Write("syntax.yaml", "a: b: c\n");
  std::string missing = PathOf("missing.yaml");
  std::string folder = scratch_.MakeDirectory("folder.yaml");
  const std::string kShape = "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `three` into int";
  const std::string kSyntax = "yaml: mapping values are not allowed in this context";

  struct Case {
    std::string defaults, overrides, message;
  };
  // The same fault is tried on either side: from the defaults it carries "unable to load default
  // config values: ", from the overrides it does not. The folder passes the status query and fails
  // at the open.
  const Case cases[] = {
      Case{missing, good,
           "unable to load default config values: unable to read file: open " + missing +
               ": no such file or directory"},
      Case{bad_shape, good,
           "unable to load default config values: unable to parse yaml data: " + bad_shape + ": " + kShape},
      Case{bad_syntax, good,
           "unable to load default config values: unable to parse yaml data: " + bad_syntax + ": " + kSyntax},
      Case{good, bad_shape, "unable to parse yaml data: " + bad_shape + ": " + kShape},
      Case{good, bad_syntax, "unable to parse yaml data: " + bad_syntax + ": " + kSyntax},
      Case{good, folder, "unable to read file: open " + folder + ": not a regular file"},
  };
  for (const Case& test : cases) {
    Result<Config> config = Error("not loaded");
    Load(test.defaults, test.overrides, config);
    ASSERT_FALSE(config.ok()) << test.defaults << " " << test.overrides;
    EXPECT_EQ(config.error().message(), test.message);
  }
}

// Loads in a child process that, when started as root, first gives up root
// (which reads any file) for an unprivileged user; returns the error text.
std::string LoadErrorWithoutPrivilege(const std::string& defaults, const std::string& overrides) {
  // Carries the child's text to the parent, since memory written after fork() is not shared.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(fds[0]);
    // The group goes first: once the user is no longer root, setgid would be refused. Exit code 2
    // tells a failed drop from a short write, which exits with 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    Result<Config> config = Error("not loaded");
    // Captures the log lines so that they do not mix with the test's own output.
    test_support::CaptureStderr(
        [&] { config = LoadConfigData(defaults, overrides, [] { return std::string(); }); });
    const std::string text = config.ok() ? "loaded" : config.error().message();
    // The child leaves through _exit on both outcomes, so it neither returns into the test runner
    // nor runs the exit handlers and stream flushes it inherited.
    const bool written = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reading ends when no write end is open any more, which is why the parent closes its own first.
  // It also comes before waitpid, so a text larger than the pipe's buffer cannot leave the child
  // stuck in write while the parent waits.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Prints the raw wait status, not the exit code: on Linux a child that exits with 2 gives "child
  // failed: 512".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + std::to_string(status);
  return text;
}

TEST_F(LoadTest, UnreadableOverridesIsAReadError) {
  std::string defaults = Write("values.yaml", "org: x\n");
  std::string overrides = Write("overrides.yaml", "org: y\n");
  // Anyone may pass through the folder and read the defaults; nobody but
  // root may read the overrides.
  fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  // When the test runs as root, the child is neither owner nor group of these files, so the
  // permissions for others decide.
  fs::permissions(defaults, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Takes the right from the owner as well, so the test also holds when it is not started as root.
  // Querying the status needs no read permission on the file, so CheckExists passes and the open
  // is what fails.
  fs::permissions(overrides, fs::perms::none);
  EXPECT_EQ(LoadErrorWithoutPrivilege(defaults, overrides),
            "unable to read file: open " + overrides + ": permission denied");
}

// Puts the refused file on the overrides side in most cases and once on the defaults side, where
// the message gains its outer prefix.
TEST_F(LoadTest, OnlyRegularFilesOfBoundedSizeAreRead) {
  const std::string good = Write("good.yaml", "org: x\n");
  const std::string fifo = PathOf("fifo.yaml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero_link = PathOf("zero.yaml");
  // The open follows the link, so the device behind it decides, while the message keeps the link's
  // own path.
  fs::create_symlink("/dev/zero", zero_link);
  // Sparse: one byte over the limit costs no disk.
  const std::string large = Write("large.yaml", "");
  fs::resize_file(large, kMaxInputFileSize + 1);
  const std::string at_limit = Write("limit.yaml", "");
  // The limit is inclusive: 67108864 bytes pass and reach the decoder, one more is refused by the
  // reader.
  fs::resize_file(at_limit, kMaxInputFileSize);

  struct Case {
    std::string defaults, overrides, message;
  };
  for (const Case& test : {
           // The scratch folder keeps the FIFO without a writer, so a blocking open would show as
           // a hang here, not as a wrong message.
           Case{good, fifo, "unable to read file: open " + fifo + ": not a regular file"},
           Case{good, "/dev/zero", "unable to read file: open /dev/zero: not a regular file"},
           Case{good, zero_link, "unable to read file: open " + zero_link + ": not a regular file"},
           Case{fifo, good,
                "unable to load default config values: unable to read file: open " + fifo +
                    ": not a regular file"},
           Case{good, large,
                "unable to read file: read " + large + ": file is larger than the limit of 64 MiB"},
           // Read in full: NUL bytes are no YAML.
           Case{good, at_limit,
                "unable to parse yaml data: " + at_limit + ": yaml: control characters are not allowed"},
       }) {
    Result<Config> config = Error("not loaded");
    Load(test.defaults, test.overrides, config);
    ASSERT_FALSE(config.ok()) << test.overrides;
    EXPECT_EQ(config.error().message(), test.message);
  }
}

// An empty file decodes to a record with nothing set, so the merge changes nothing; the fixed
// values still apply, and '5' becomes "999".
TEST_F(LoadTest, EmptyOverridesGivesTheDefaults) {
  Result<Config> config = Error("not loaded");
  Load(Write("values.yaml", "org: x\nzorvanUserID: '5'\n"), Write("overrides.yaml", ""), config);
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config->Org, "x");
  EXPECT_EQ(config->ZorvanUserID, "999");
}

}  // namespace
}  // namespace zorvan::config

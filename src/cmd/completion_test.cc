/*
 * Runs Complete over the real command tree with tables of typed words and the candidates and
 * directive expected for them. The fixture reads environment names from real files in a scratch
 * directory, but replaces the context source with a fake that records the paths it is asked about.
 * The printed reply and the kubectl-backed source are tested apart from the tree, the latter with
 * a scripted kubectl.
 */
#include "cmd/completion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cmd/commands.h"
#include "cmd/completion_values.h"
#include "support/scoped_environment.h"
#include "support/scratch_directory.h"
#include "support/stand_in_fixture.h"

namespace zorvan::cmd {
namespace {

using Words = std::vector<std::string>;

// The last of the words is the one being completed. A row that expects candidates can leave the
// directive out.
struct Case {
  Words words;
  Words want;
  Directive directive = Directive::kNoFiles;
};

class CompletionTest : public testing::Test {
 protected:
  // The candidates are compared in order, so a row also fixes the order in which they are offered.
  // A mismatch does not stop the table, and the words are printed in brackets to show which row
  // failed and to make an empty word visible: "apply", "--env", "" reads [apply][--env][].
  void Expect(Command& root, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      std::string line;
      for (const std::string& word : c.words) line += "[" + word + "]";
      const Completion got = Complete(root, c.words, sources_);
      EXPECT_EQ(got.candidates, c.want) << line;
      EXPECT_EQ(got.directive, c.directive) << line;
    }
  }

  // Has to be declared before overrides_, whose initializer writes a file into it.
  test_support::ScratchDirectory scratch_;
  // The same name twice, and names elsewhere in the file that are no
  // environments.
  const std::string overrides_ = scratch_.Write("overrides.yaml", R"(org: my-org
envs:
- name: prod
- name: dev
- name: prod
- name: perf
virtualhosts:
- name: default
  selector:
    app: gateway
)");
  // The paths the fake context source was asked for, in the order of the calls.
  std::vector<std::string> kubeconfigs_;
  // One fake name holds colons and a slash, which shows that Complete returns such a name uncut.
  CompletionSources sources_{EnvironmentNames, [this](const std::string& kubeconfig) {
                               kubeconfigs_.push_back(kubeconfig);
                               return std::vector<std::string>{"kind-dev", "arn:aws:eks:eu:1:cluster/prod"};
                             }};
};

// No words at all count as one empty word. The value of a flag is skipped in the search for the
// command: "3" and "x.yaml" are taken by --v and -f, so "ap" is still completed as a command. The
// hidden "__complete" is not offered even when its first letters are typed. The shells come in the
// order of validArgs, not sorted.
TEST_F(CompletionTest, CommandsSubCommandsAndPositionalValues) {
  auto root = NewRootCommand();
  const Words commands = {"apply",  "check-ready", "completion", "delete",   "diagnostic", "diff",
                          "encode", "init",        "schema",     "template", "validate",   "version"};
  Expect(*root, {
                    {{""}, commands},
                    {{}, commands},
                    {{"d"}, {"delete", "diagnostic", "diff"}},
                    {{"he"}, {}},
                    {{"__c"}, {}},
                    {{"help", ""}, commands},
                    {{"help", "diagnostic", "d"}, {"delete"}},
                    {{"diagnostic", ""}, {"apply", "delete"}},
                    {{"diagnostic", "apply", ""}, {}},
                    {{"diagnostic", "other", "a"}, {}},
                    {{"version", ""}, {}},
                    {{"completion", ""}, {"bash", "zsh", "fish"}},
                    {{"completion", "z"}, {"zsh"}},
                    {{"completion", "bash", ""}, {}},
                    {{"--v", "3", "-f", "x.yaml", "ap"}, {"apply"}},
                    {{"--datastore", "ap"}, {"apply"}},
                    {{"apply", "--", ""}, {}},
                    // A boolean takes no value: the next word is a positional one.
                    {{"apply", "--org", ""}, {}},
                    {{"apply", "--datastore", ""}, {}},
                });
}

// A flag given in its short form counts as given in its long one: after "-s virtualhosts", "--s"
// leaves only --strict. The word being completed does not count as given, so "-f" still offers
// itself. The list for "version" is in byte order, which puts the long names before the one-letter
// ones; a new global flag has to be added to it.
TEST_F(CompletionTest, FlagsOfTheCommandReachedLocalAndGlobalButNotHiddenOrGiven) {
  auto root = NewRootCommand();
  Expect(*root, {
                    {{"apply", "--re"}, {"--redis", "--request-timeout", "--restore"}},
                    {{"delete", "--al"}, {"--all", "--all-envs"}},
                    {{"init", "--al"}, {"--all-envs"}},
                    // --format is hidden on check-ready.
                    {{"check-ready", "--f"}, {"--file-override-config"}},
                    {{"apply", "--datastore", "--d"}, {"--dry-run"}},
                    {{"apply", "-s", "virtualhosts", "--s"}, {"--strict"}},
                    {{"apply", "-f"}, {"-f"}},
                    {{"version", "-"},
                     {"--all-envs",
                      "--context",
                      "--datastore",
                      "--dry-run",
                      "--env",
                      "--file-override-config",
                      "--help",
                      "--kubeconfig",
                      "--org",
                      "--output",
                      "--print-yaml",
                      "--quiet",
                      "--redis",
                      "--request-timeout",
                      "--settings",
                      "--strict",
                      "--telemetry",
                      "--v",
                      "--verbose",
                      "-f",
                      "-h",
                      "-o",
                      "-s"}},
                    {{"check-ready", "--o"}, {"--org", "--output"}},
                    {{"apply", "--o"}, {"--org"}},
                    {{"--q"}, {"--quiet"}},
                    {{"apply", "--", "--e"}, {}},
                    {{"apply", "--unknown=", ""}, {}},
                });
}

// When the flag and its value share a word, the candidates repeat the flag as it was typed,
// "--env=prod" or "-s=virtualhosts"; in a word of its own the value stands alone. The path for
// --env is found in each way of giving it: "-f PATH", "-f=PATH", "-fPATH" and the long name with
// "=".
TEST_F(CompletionTest, FlagValuesInEveryForm) {
  auto root = NewRootCommand();
  const std::string missing = scratch_.Join("missing.yaml");
  // The bracket is never closed, so decoding fails and no name is offered, not even the "a" that
  // can be read before the error.
  const std::string broken = scratch_.Write("broken.yaml", "envs: [name: a\n");
  // Over 8 MiB, even though the names come first: Tab answers at once.
  const std::string large =
      scratch_.Write("large.yaml", "envs: [{name: prod}]\n#" + std::string(size_t{8} << 20, ' ') + "\n");
  // The blanks in the large file alone reach the limit of 8 MiB, and the text around them takes it
  // over. /dev/zero has no end, so its row finishes only if the read refuses a device or stops at
  // a limit.
  Expect(*root, {
                    {{"apply", "-f", overrides_, "--env", ""}, {"prod", "dev", "perf"}},
                    {{"-f", overrides_, "delete", "--env", "p"}, {"prod", "perf"}},
                    {{"encode", "--file-override-config=" + overrides_, "--env", "d"}, {"dev"}},
                    {{"apply", "-f=" + overrides_, "--env=p"}, {"--env=prod", "--env=perf"}},
                    {{"apply", "-f" + overrides_, "--env="}, {"--env=prod", "--env=dev", "--env=perf"}},
                    {{"apply", "-f", missing, "--env", ""}, {}},
                    {{"apply", "-f", broken, "--env", ""}, {}},
                    {{"apply", "-f", "/dev/zero", "--env", ""}, {}},
                    {{"apply", "-f", large, "--env", ""}, {}},
                    {{"apply", "-f", scratch_.path(), "--env", ""}, {}},
                    {{"apply", "--settings", ""}, {"virtualhosts"}},
                    {{"apply", "-s", "x"}, {}},
                    // The parser gives -s no value here: --env is read as a flag.
                    {{"apply", "-f", overrides_, "-s", "--env", ""}, {"prod", "dev", "perf"}},
                    {{"delete", "-s=v"}, {"-s=virtualhosts"}},
                    {{"apply", "--dry-run", ""}, {"none", "client", "server", "true", "false"}},
                    {{"diagnostic", "delete", "--dry-run=s"}, {"--dry-run=server"}},
                    {{"check-ready", "--format", ""}, {"junit", "plain"}},
                    {{"check-ready", "-o", ""}, {"json", "text"}},
                    {{"version", "--output=j"}, {"--output=json"}},
                    {{"encode", "--org", ""}, {}},
                    {{"apply", "--v=", ""}, {}},
                    {{"apply", "--datastore=t"}, {}},
                    {{"apply", "-f", ""}, {}, Directive::kFiles},
                    {{"apply", "--file-override-config=ov"}, {}, Directive::kFiles},
                    {{"apply", "-f=b"}, {}, Directive::kFiles},
                });
}

TEST_F(CompletionTest, EnvironmentsComeFromOverridesYamlInTheWorkingDirectoryByDefault) {
  const std::string saved = std::filesystem::current_path();
  // With no -f on the line the relative default "overrides.yaml" is used, and here it names the
  // file the fixture wrote. The working directory belongs to the whole process, so it is put back
  // before the result is checked.
  std::filesystem::current_path(scratch_.path());
  auto root = NewRootCommand();
  const Completion got = Complete(*root, {"apply", "--env", ""}, sources_);
  std::filesystem::current_path(saved);
  EXPECT_EQ(got.candidates, (Words{"prod", "dev", "perf"}));
}

TEST_F(CompletionTest, ClusterSelectionFlags) {
  auto root = NewRootCommand();
  // Fixes what "~/kc" expands to in the third row, whoever runs the test.
  test_support::ScopedVariable home("HOME", "/home/op");
  Expect(*root,
         {
             {{"apply", "--context", ""}, {"kind-dev", "arn:aws:eks:eu:1:cluster/prod"}},
             {{"--kubeconfig", "/etc/kc", "init", "--context", "a"}, {"arn:aws:eks:eu:1:cluster/prod"}},
             {{"--kubeconfig=~/kc", "delete", "--context=k"}, {"--context=kind-dev"}},
             {{"apply", "--kubeconfig", ""}, {}, Directive::kFiles},
             {{"apply", "--kubeconfig=ku"}, {}, Directive::kFiles},
             {{"check-ready", "--con"}, {"--context"}},
         });
  // Three entries for six rows: the source is asked only where context names are wanted, not for
  // paths or flag names. The first is empty because that row gives no --kubeconfig.
  EXPECT_EQ(kubeconfigs_, (Words{"", "/etc/kc", "/home/op/kc"}));
}

TEST(CompletionReplyTest, OneCandidateALineThenTheDirective) {
  // "b\nc" would be read as two candidates, and the empty text and "d\r" are dropped as well. A
  // blank is harmless, since the scripts split the reply at line ends only.
  EXPECT_EQ(CompletionReply({{"a", "b\nc", "", "d\r", "e f"}, Directive::kNoFiles}), "a\ne f\n:0\n");
  EXPECT_EQ(CompletionReply({{}, Directive::kFiles}), ":1\n");
}

using KubeContextNamesTest = test_support::StandInTest;

TEST_F(KubeContextNamesTest, OneNameALineOrNoneWhenKubectlFails) {
  // The output covers three cases at once: a line that ends in "\r\n", an empty line and a plain
  // one.
  Script("kubectl", "out kind-dev\\r\\n\\nprod\\n\n");
  EXPECT_EQ(KubeContextNames(""), (Words{"kind-dev", "prod"}));
  EXPECT_EQ(Args("kubectl"), (Words{"config", "get-contexts", "-o", "name"}));
  EXPECT_EQ(KubeContextNames("/a b/config"), (Words{"kind-dev", "prod"}));
  // The path keeps its blank and stays one argument, and the flag goes before the subcommand.
  EXPECT_EQ(Args("kubectl", 1), (Words{"--kubeconfig=/a b/config", "config", "get-contexts", "-o", "name"}));
  // A name is printed before the failure, to check that partial output is thrown away.
  Script("kubectl", "out half\\n\nerr error: open /x: no such file or directory\\n\nexit 1\n");
  EXPECT_EQ(KubeContextNames("/x"), Words{});
  // With no kubectl to start, the result is the same empty list as for one that fails.
  HidePrograms();
  EXPECT_EQ(KubeContextNames(""), Words{});
}

}  // namespace
}  // namespace zorvan::cmd

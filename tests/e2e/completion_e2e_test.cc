// Runs the completion scripts that zorvanctl prints in the real shells, the
// way they run when the user presses tab, with the built zorvanctl on PATH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "run_program.h"
#include "support/scratch_directory.h"

namespace zorvan::e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// The folder of the built zorvanctl, put first on the shells' PATH.
const std::string kBinDir = std::filesystem::path(ZORVANCTL_PATH).parent_path();

// True only for an executable at /usr/bin/<shell>. The fish and zsh tests start their shells by
// that same path, so a copy elsewhere on PATH counts as not installed.
bool Installed(const std::string& shell) {
  return access(("/usr/bin/" + shell).c_str(), X_OK) == 0;
}

// Sets the words as bash does for the completion function and prints what
// the function offers, one line each.
ProgramRun BashComplete(const std::vector<std::string>& words, const std::string& directory) {
  // The last of the words is the one under the cursor: with four words, $# is 4 and COMP_CWORD
  // becomes 3, as bash counts COMP_WORDS from 0. _zorvanctl leaves its answer in COMPREPLY. The
  // length test before printf matters because printf with no arguments would still print an empty
  // line, and "no candidates" would then look like one empty candidate.
  const std::string script = "PATH=" + kBinDir +
                             ":$PATH\n"
                             "source <(zorvanctl completion bash) || exit 9\n"
                             "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
                             "_zorvanctl\n"
                             "[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // The argument after the script becomes $0, not $1. Without the extra "bash", the first word,
  // "zorvanctl", would be taken as $0 and be missing from "$@", which would shift every word by
  // one.
  std::vector<std::string> args{"-c", script, "bash"};
  args.insert(args.end(), words.begin(), words.end());
  return RunProgram("/bin/bash", args, directory);
}

// Each case is a command line cut into words, the directory it is typed in and the exact reply,
// order included. An empty last word stands for a cursor after a space, where nothing has been
// typed yet.
TEST(CompletionE2eTest, BashOffersCommandsFlagsAndValues) {
  // An empty directory with no overrides.yaml. The same "--env" request that gives test and dev in
  // the bundle gives nothing here, unless -f names the file.
  test_support::ScratchDirectory elsewhere;
  const std::string overrides = std::string(BUNDLE_DIR) + "/overrides.yaml";
  struct Case {
    std::vector<std::string> words;
    std::string directory;
    std::string want;
  } cases[] = {
      {{"zorvanctl", "apply", "--env", ""}, BUNDLE_DIR, "test\ndev\n"},
      {{"zorvanctl", "delete", "--env", "d"}, BUNDLE_DIR, "dev\n"},
      // Bash cuts "--env=d" into three words; the reply replaces the last.
      {{"zorvanctl", "apply", "--env", "=", "d"}, BUNDLE_DIR, "dev\n"},
      {{"zorvanctl", "apply", "--env", "="}, BUNDLE_DIR, "test\ndev\n"},
      {{"zorvanctl", "apply", "-f", overrides, "--env", ""}, elsewhere.path(), "test\ndev\n"},
      {{"zorvanctl", "apply", "--env", ""}, elsewhere.path(), ""},
      {{"zorvanctl", ""},
       BUNDLE_DIR,
       "apply\ncheck-"
       "ready\ncompletion\ndelete\ndiagnostic\ndiff\nencode\ninit\nschema\ntemplate\nvalidate\nversion\n"},
      {{"zorvanctl", "diagnostic", ""}, BUNDLE_DIR, "apply\ndelete\n"},
      {{"zorvanctl", "completion", ""}, BUNDLE_DIR, "bash\nzsh\nfish\n"},
      {{"zorvanctl", "apply", "--d"}, BUNDLE_DIR, "--datastore\n--dry-run\n"},
      {{"zorvanctl", "init", "--dry-run", "c"}, BUNDLE_DIR, "client\n"},
      {{"zorvanctl", "apply", "-s", ""}, BUNDLE_DIR, "virtualhosts\n"},
      {{"zorvanctl", "check-ready", "--format", ""}, BUNDLE_DIR, "junit\nplain\n"},
      // File paths are left to bash.
      {{"zorvanctl", "apply", "-f", "overrides.y"}, BUNDLE_DIR, "overrides.yaml\n"},
      {{"zorvanctl", "apply", "--file-override-config", "=", "overrides.y"}, BUNDLE_DIR, "overrides.yaml\n"},
      {{"zorvanctl", "apply", "-f", "con"}, BUNDLE_DIR, "config\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = BashComplete(c.words, c.directory);
    std::string line;
    // The brackets keep empty words visible in a failure message, for example
    // [zorvanctl][apply][--env][].
    for (const std::string& word : c.words) line += "[" + word + "]";
    EXPECT_EQ(run.out, c.want) << line;
    // Anything written to stderr during completion would land in the middle of the line the user
    // is typing, so even the cases without candidates must stay silent.
    EXPECT_EQ(run.err, "") << line;
    EXPECT_EQ(run.status, 0) << line;
  }
}

// Names that the shell would split, run or mangle when inserted as they are.
const char* kAwkwardOverrides =
    "envs:\n"
    "  - name: \"my env\"\n"
    "  - name: \"$(touch pwned)\"\n"
    "  - name: \"tab\\there\"\n"
    "  - name: \"it's\"\n";

// The expected text is what bash puts on the command line, so it carries the shell's own quoting.
// After an open quote the reply leaves that quote out: 'i becomes it'\''s, which closes the quote,
// adds an escaped one and opens it again. In the same way "$ becomes "\$"(touch pwned), where only
// the dollar sign stands outside the double quotes.
TEST(CompletionE2eTest, BashInsertsEachCandidateAsOneWordThatRunsNothing) {
  test_support::ScratchDirectory scratch;
  scratch.Write("my file.yaml", kAwkwardOverrides);
  // The cases without -f read their names from this file in the working directory. "my file.yaml"
  // has the same content, so the -f cases show whether a quoted or escaped path still reaches the
  // right file, and its name is itself a candidate in the last case.
  scratch.Write("overrides.yaml", kAwkwardOverrides);
  struct Case {
    std::vector<std::string> words;
    std::string want;
  } cases[] = {
      {{"zorvanctl", "apply", "--env", ""}, "my\\ env\n\\$\\(touch\\ pwned\\)\n$'tab\\there'\nit\\'s\n"},
      {{"zorvanctl", "apply", "--env", "my"}, "my\\ env\n"},
      {{"zorvanctl", "apply", "--env", "my\\ e"}, "my\\ env\n"},
      {{"zorvanctl", "apply", "--env", "=", "i"}, "it\\'s\n"},
      // Inside a quote that is still open, what is not safe in it is quoted
      // apart.
      {{"zorvanctl", "apply", "--env", "'my"}, "my env\n"},
      {{"zorvanctl", "apply", "--env", "'i"}, "it'\\''s\n"},
      {{"zorvanctl", "apply", "--env", "\"$"}, "\"\\$\"(touch pwned)\n"},
      // The words typed so far reach zorvanctl without their quotes.
      {{"zorvanctl", "apply", "-f", "'my file.yaml'", "--env", "m"}, "my\\ env\n"},
      {{"zorvanctl", "apply", "-f", "my\\ file.yaml", "--env", "m"}, "my\\ env\n"},
      {{"zorvanctl", "apply", "-f", "\"my f"}, "my file.yaml\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = BashComplete(c.words, scratch.path());
    std::string line;
    for (const std::string& word : c.words) line += "[" + word + "]";
    EXPECT_EQ(run.out, c.want) << line;
    EXPECT_EQ(run.err, "") << line;
  }
  // The shell works in the scratch directory, so if any case had run the name $(touch pwned) as a
  // command, the file would now be there.
  EXPECT_FALSE(std::filesystem::exists(scratch.Join("pwned")));
}

TEST(CompletionE2eTest, ScriptsParseInTheirShells) {
  // The loop variable is a std::string, not a const char*, so that it can be joined to "/usr/bin/"
  // below.
  for (const std::string shell : {"bash", "zsh", "fish"}) {
    const ProgramRun script = RunProgram(ZORVANCTL_PATH, {"completion", shell});
    EXPECT_EQ(script.status, 0) << shell;
    EXPECT_EQ(script.err, "") << shell;
    // The scripts hold no candidates for the environments themselves; they ask zorvanctl for them
    // through its __complete command, so a script without that call could not offer any.
    EXPECT_THAT(script.out, HasSubstr(" __complete ")) << shell;
    // A missing shell is a failure here, while the tests for fish and zsh skip. This way a machine
    // without one of the shells does not pass unnoticed. The checks above need no shell and have
    // already run.
    if (!Installed(shell)) {
      ADD_FAILURE() << shell << " is not installed (scripts/install-deps.sh installs it)";
      continue;
    }
    // With -n the shell reads the script and reports syntax errors without executing it.
    const ProgramRun parse = RunProgram("/usr/bin/" + shell, {"-n", "-c", script.out});
    EXPECT_EQ(parse.status, 0) << shell << ": " << parse.err;
  }
}

TEST(CompletionE2eTest, FishCompletesTheCommandLine) {
  if (!Installed("fish")) GTEST_SKIP() << "fish is not installed";
  // "complete -C" prints the candidates fish would offer for the given command line. --no-config
  // keeps the user's own fish settings and completions out of the result.
  const ProgramRun run = RunProgram("/usr/bin/fish",
                                    {"--no-config", "-c",
                                     "set -x PATH " + kBinDir +
                                         " $PATH\n"
                                         "zorvanctl completion fish | source\n"
                                         "complete -C 'zorvanctl apply --env '\n"
                                         "complete -C 'zorvanctl apply --env=d'\n"
                                         "complete -C 'zorvanctl diag'\n"
                                         "complete -C 'zorvanctl apply --file-override-config=over'\n"},
                                    BUNDLE_DIR);
  // The four replies follow each other without a separator: dev and test, then --env=dev, then
  // diagnostic, then the two files. For a value joined with "=", fish gets the whole word back,
  // flag included, where bash gets only the value. The environments also come in a different order
  // from the one the bash test expects.
  EXPECT_EQ(run.out,
            "dev\ntest\n--env=dev\ndiagnostic\n--file-override-config=overrides.schema.json\n"
            "--file-override-config=overrides.yaml\n");
  EXPECT_EQ(run.err, "");
}

// The path is quoted in one line and escaped in the next, and the word under the cursor has a
// quote that is still open.
TEST(CompletionE2eTest, FishReadsTheWordsWithoutTheirQuotes) {
  if (!Installed("fish")) GTEST_SKIP() << "fish is not installed";
  test_support::ScratchDirectory scratch;
  scratch.Write("my file.yaml", "envs: [{name: qa}, {name: q b}]\n");
  const ProgramRun run = RunProgram("/usr/bin/fish",
                                    {"--no-config", "-c",
                                     "set -x PATH " + kBinDir +
                                         " $PATH\n"
                                         "zorvanctl completion fish | source\n"
                                         "complete -C \"zorvanctl apply -f 'my file.yaml' --env 'q\"\n"
                                         "complete -C 'zorvanctl apply -f my\\ file.yaml --env \"q '\n"
                                         "complete -C 'zorvanctl apply -f \"my fi'\n"},
                                    scratch.path());
  // 'q matches both names, "q with a space after it matches only "q b", and "my fi gives the file.
  // A space typed inside the quotes therefore counts as part of the word.
  EXPECT_EQ(run.out, "q b\nqa\nq b\nmy file.yaml\n");
  EXPECT_EQ(run.err, "");
}

// zsh completes only inside its line editor; the completion system's
// builtins are stood in for by functions that print what they are given.
// The words arrive in $words as typed, quotes included.
TEST(CompletionE2eTest, ZshHandsTheCandidatesToCompadd) {
  if (!Installed("zsh")) GTEST_SKIP() << "zsh is not installed";
  test_support::ScratchDirectory scratch;
  // The shell below runs in the bundle directory, so the words name this file by the path that
  // Write returns.
  const std::string file = scratch.Write("my file.yaml", "envs: [{name: qa}, {name: prod}]\n");
  const ProgramRun run =
      RunProgram("/usr/bin/zsh",
                 {"-f", "-c",
                  "compdef() { print -r -- \"compdef $*\"; }\n"
                  "compadd() { while [[ $1 != -- ]]; do shift; done; shift; print -rl -- \"$@\"; }\n"
                  "compset() { IPREFIX=${PREFIX%%=*}=; PREFIX=${PREFIX#*=}; }\n"
                  "_files() { print -r -- \"files $IPREFIX|$PREFIX\"; }\n"
                  "path=(" +
                      kBinDir +
                      " $path)\n"
                      "source <(zorvanctl completion zsh)\n"
                      "words=(zorvanctl apply --env ''); CURRENT=4; _zorvanctl\n"
                      "words=(zorvanctl apply --env=t); CURRENT=3; _zorvanctl\n"
                      "PREFIX=-f=ov; words=(zorvanctl apply -f=ov); _zorvanctl\n"
                      "words=(zorvanctl unknown ''); _zorvanctl || print none\n"
                      "words=(zorvanctl apply -f \"'" +
                      file + "'\" --env ''); CURRENT=6; _zorvanctl\n" +
                      "words=(zorvanctl apply --file-override-config='\"" + file +
                      "\"' --env p); CURRENT=5; _zorvanctl\n"},
                 BUNDLE_DIR);
  // In order: the registration made on sourcing, the two environments, the joined --env=test, the
  // file request, "none" because _zorvanctl returns failure for an unknown command, then qa and
  // prod, and last prod alone for the prefix "p".
  EXPECT_EQ(run.out,
            "compdef _zorvanctl zorvanctl\ntest\ndev\n--env=test\nfiles -f=|ov\nnone\nqa\nprod\nprod\n");
  EXPECT_EQ(run.err, "");
}

TEST(CompletionE2eTest, ShellNameErrors) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"completion"}, "Error: requires the name of a shell: bash, zsh or fish\n"},
      {{"completion", "tcsh"},
       "Error: unsupported shell \"tcsh\": the shells supported are bash, zsh and fish\n"},
      {{"completion", "bash", "zsh"}, "Error: accepts the name of one shell, received 2 arguments\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(ZORVANCTL_PATH, c.words);
    // The shells source whatever arrives on stdout, so an error must leave it empty. The word
    // count is enough to name the case, as the three cases have one, two and three words.
    EXPECT_EQ(run.out, "") << c.words.size();
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
  }
}

TEST(CompletionE2eTest, TheHiddenCommandIsNeitherListedNorSuggested) {
  const ProgramRun help = RunProgram(ZORVANCTL_PATH, {"--help"});
  EXPECT_THAT(help.out, HasSubstr("\n  completion  Print the completion script for bash, zsh or fish\n"));
  EXPECT_THAT(help.out, Not(HasSubstr("__complete")));
  // One letter short of the hidden name. The message is compared as a whole, so an added
  // suggestion line would fail the test.
  const ProgramRun mistyped = RunProgram(ZORVANCTL_PATH, {"__complet"});
  EXPECT_EQ(mistyped.err,
            "Error: unknown command \"__complet\" for \"zorvanctl\"\nRun 'zorvanctl --help' for usage.\n");
  const ProgramRun completionHelp = RunProgram(ZORVANCTL_PATH, {"completion", "--help"});
  EXPECT_THAT(completionHelp.out, HasSubstr("source <(zorvanctl completion bash)\n"));
  EXPECT_THAT(completionHelp.out, HasSubstr("\nUsage:\n  zorvanctl completion bash|zsh|fish [flags]\n"));
}

TEST(CompletionE2eTest, CompletionRequestWritesOnlyCandidatesAndNeverFails) {
  test_support::ScratchDirectory scratch;
  // The brackets are left open, so this is not valid YAML. The first case must still answer with
  // no candidates and report nothing.
  scratch.Write("overrides.yaml", "envs: [ {name: a\n");
  // The word after __complete that comes last is the one being completed, so "--help" is offered
  // back as a candidate instead of printing the help. With no words at all, the reply is the list
  // of commands. Each reply ends with the line ":0", also when there are no candidates.
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{"__complete", "apply", "--env", ""}, ":0\n"},
      {{"__complete", "apply", "-f", "missing.yaml", "--env", ""}, ":0\n"},
      {{"__complete", "--help"}, "--help\n:0\n"},
      {{"__complete", "apply", "--v=x", "--unknown", "-x", "--", ""}, ":0\n"},
      {{"__complete"},
       "apply\ncheck-"
       "ready\ncompletion\ndelete\ndiagnostic\ndiff\nencode\ninit\nschema\ntemplate\nvalidate\nversion\n:"
       "0\n"},
  };
  for (const Case& c : cases) {
    // With this PATH no program can be found by name, so the reply cannot depend on one.
    const ProgramRun run = RunProgram(ZORVANCTL_PATH, c.words, scratch.path(), {"PATH=/nonexistent"});
    EXPECT_EQ(run.out, c.out) << c.words.back();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

}  // namespace
}  // namespace zorvan::e2e

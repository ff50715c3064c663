// Runs the built zorvanctl as a user would and checks both streams and the
// exit status of the command line itself: help, parsing, version, encode.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_program.h"

namespace zorvan::e2e {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// The tests run the built binary once per command line and compare the ProgramRun that comes back:
// standard output, standard error and exit status. The expected help texts are put together from
// shared constants, so one edit to a flag table changes each help text that includes it. These
// constants are initialised from top to bottom, which is why the flag tables have to stand above
// the texts that join them. The table-driven tests loop over word lists and add the printed words
// to a failure, so the case that broke can be told from the others.
ProgramRun Zorvanctl(const std::vector<std::string>& words) {
  // An empty PATH: nothing here may need kubectl.
  return RunProgram(ZORVANCTL_PATH, words, "", {"PATH=/nonexistent"});
}

// The global flag table is cut in two where "help" falls in alphabetical order, between
// file-override-config and kubeconfig. The root puts its own -h line into the gap, while the
// sub-commands list -h under their local flags and join the halves directly. The text is compared
// byte for byte, so spacing counts.
const std::string kGlobalFlags =
    R"(      --all-envs                      all environments under the given org from the override config file
      --context string                The name of the kubeconfig context to use
      --datastore                     apply configuration for cassandra
      --dry-run string                --dry-run=true/false (pre 1.18.x kubectl) or none/client/server
      --env string                    Zorvan environment name. This flag will apply configuration to env scope components like zorvan-runtime, zorvan-synchronizer and zorvan-ridu
  -f, --file-override-config string   file to load overrides yaml output (./overrides.yaml is default) (default "overrides.yaml")
)";
// Descriptions in both halves start at the same column, because they print as one table: the
// widest entry, the -f line, takes 35 characters and three spaces follow it, which makes 38. The
// closing newline lets the next text start on a line of its own.
const std::string kGlobalFlagsAfterHelp =
    R"(      --kubeconfig string             Path to the kubeconfig file to use for CLI requests.
      --org string                    This flag will apply configuration to org scope components like zorvan-connect-agent, zorvan-zezu and zorvan-watcher
      --print-yaml                    print the yaml configuration to std out
      --quiet                         print no progress messages to std err (errors and warnings still are)
      --redis                         apply configuration for redis components
      --request-timeout string        The length of time to wait for each kubectl query before giving up (e.g. 1s, 2m, 3h); 0 waits without limit (default "60s")
  -s, --settings virtualhosts         settings for components. Currently only virtualhosts for runtime is supported
      --strict                        refuse keys of the overrides file that name no setting, before anything runs (they are warnings otherwise)
      --telemetry                     apply configuration for telemetry components like zorvan-logger and zorvan-metrics
      --v int8                        print verbose logs to std err. Note: it is the same as kubectl -v=<int> option
      --verbose                       print verbose logs to std err (Deprecated: please use --v=<int> similar to kubectl -v=<int>)
)";

// Kept apart from kRootHelp because an unknown help topic prints this usage without the
// introductory sentence. The last raw string opens with a newline, which gives the blank line
// before the closing hint.
const std::string kRootUsage = R"(Usage:
  zorvanctl [command]

Available Commands:
  apply       installs Zorvan Mivra components in runtime plane.
  check-ready Check the readiness status of Zorvan Mivra
  completion  Print the completion script for bash, zsh or fish
  delete      Deletes Zorvan Mivra Components within a namespace
  diagnostic  a command utility for finding k8s network setup for Zorvan Mivra
  diff        shows what apply would change in the runtime plane.
  encode      a command utility for finding respective ZorvanDeployments for the given org or env
  help        Help about any command
  init        installs Zorvan Operators and CRDs in zorvan-system namespace
  schema      prints a JSON Schema of the overrides file, for editors.
  template    renders what a command would send to the cluster, without a cluster.
  validate    checks the overrides file without a cluster.
  version     Print the version number of zorvanctl

Flags:
)" + kGlobalFlags + "  -h, --help                          help for zorvanctl\n" +
                               kGlobalFlagsAfterHelp + R"(
Use "zorvanctl [command] --help" for more information about a command.
)";

// The two newlines end the introduction and leave one blank line before "Usage:".
const std::string kRootHelp =
    "zorvanctl provides commands to apply Zorvan Mivra software in Kubernetes.\n\n" + kRootUsage;

// Local flags are aligned among themselves, not with the global table: --rotate-certificates ends
// at character 27, so these descriptions start after 30 characters instead of 38.
const std::string kApplyHelp =
    R"(This command applies configuration for Cassandra and the Runtime components of Zorvan Mivra.

Usage:
  zorvanctl apply [flags]

Flags:
  -h, --help                  help for apply
      --prune                 remove the objects of the chosen components that zorvanctl applied before for this organization and no longer renders (kubectl apply --prune by their labels); without it they are only named
      --restore               This flag will restore the data from a backup snapshot
      --rotate-certificates   make new self-signed certificates instead of keeping those of the cluster's secrets that stay valid for more than 30 days

Global Flags:
)" + kGlobalFlags +
    kGlobalFlagsAfterHelp;

// Here the -h line is the widest local flag, 12 characters plus three spaces, so the descriptions
// start after 15. The --all line comes first because the flags are listed alphabetically, not with
// help on top.
const std::string kDeleteHelp = R"(This command deletes Cassandra and the Runtime components for Zorvan Mivra.

Usage:
  zorvanctl delete [flags]

Flags:
      --all    deletes all the Zorvan components including Zorvan operators.
  -h, --help   help for delete

Global Flags:
)" + kGlobalFlags + kGlobalFlagsAfterHelp;

// This command runs by itself and also has sub-commands, so it needs two usage lines, a command
// list and the closing hint that apply, delete and diff do without.
const std::string kDiagnosticHelp = R"(a command utility for finding k8s network setup for Zorvan Mivra

Usage:
  zorvanctl diagnostic [flags]
  zorvanctl diagnostic [command]

Available Commands:
  apply       a command utility for finding k8s network setup for Zorvan Mivra
  delete      a command utility for finding k8s network setup for Zorvan Mivra

Flags:
  -h, --help   help for diagnostic

Global Flags:
)" + kGlobalFlags + kGlobalFlagsAfterHelp +
                                    R"(
Use "zorvanctl diagnostic [command] --help" for more information about a command.
)";

// The std::string around the raw literal is required: two string literals cannot be joined with +,
// so one operand has to be a string object. The description itself prints as a single line; its
// pieces are split only in the source.
const std::string kDiffHelp =
    "This command compares the configuration that apply would send for Cassandra and the Runtime components "
    "of Zorvan Mivra with the cluster and prints the differences. Exit status: 0 when nothing would change, "
    "1 "
    "when something would, 2 or more on an error.\n" +
    std::string(R"(
Usage:
  zorvanctl diff [flags]

Flags:
  -h, --help                  help for diff
      --prune                 also show what apply --prune would remove
      --rotate-certificates   make new self-signed certificates instead of keeping those of the cluster's secrets that stay valid for more than 30 days

Global Flags:
)") +
    kGlobalFlags + kGlobalFlagsAfterHelp;

// The words are the arguments without the program name, and want is the complete standard output,
// not a part of it.
struct HelpCase {
  std::vector<std::string> words;
  std::string want;
};

// Several spellings must give the very same text: the flag before or after the command word, the
// help command, and no words at all, which counts as a request for help and not as an error. In
// the --verbose case a switch in front must not swallow "apply" as its value.
TEST(CliTest, HelpGoesToStandardOutputWithStatusZero) {
  const HelpCase cases[] = {
      {{}, kRootHelp},
      {{"--help"}, kRootHelp},
      {{"help"}, kRootHelp},
      {{"-h", "apply"}, kRootHelp},  // help is asked for before the command word
      {{"apply", "--help"}, kApplyHelp},
      {{"apply", "-h", "--datastore"}, kApplyHelp},
      {{"help", "apply"}, kApplyHelp},
      {{"--verbose", "apply", "--help"}, kApplyHelp},
      {{"delete", "--help"}, kDeleteHelp},
      {{"diff", "--help"}, kDiffHelp},
      {{"diagnostic", "--help"}, kDiagnosticHelp},
      {{"help", "diagnostic"}, kDiagnosticHelp},
  };
  // The checks in this loop are EXPECT, not ASSERT, so one wrong text does not hide the results of
  // the cases after it.
  for (const auto& c : cases) {
    const ProgramRun run = Zorvanctl(c.words);
    const std::string words = testing::PrintToString(c.words);
    EXPECT_EQ(run.out, c.want) << words;
    EXPECT_EQ(run.err, "") << words;
    EXPECT_EQ(run.status, 0) << words;
  }
}

// These texts are matched in part, because the global table behind them is already compared in
// full by the test above.
TEST(CliTest, HiddenAndSubCommandHelp) {
  ProgramRun run = Zorvanctl({"check-ready", "--help"});
  EXPECT_THAT(
      run.out,
      StartsWith("Check the readiness status of Zorvan Mivra\n\nUsage:\n"
                 "  zorvanctl check-ready [flags]\n\nFlags:\n"
                 "  -h, --help            help for check-ready\n"
                 "  -o, --output string   json for one JSON document on std out of everything checked "
                 "and the verdict\n"
                 "      --wait duration   wait until every component is ready, checking again for at "
                 "most this long (e.g. 90s, 10m, 1h30m); 0 checks once\n\n"
                 "Global Flags:\n"));
  // The other end-to-end tests run check-ready with --format, so the flag is accepted; it just
  // must not be advertised in the help.
  EXPECT_THAT(run.out, testing::Not(HasSubstr("--format")));

  // The usage line carries the whole path "zorvanctl diagnostic delete", but the -h line names
  // just the last word, which is the same wording as for the top-level delete.
  run = Zorvanctl({"diagnostic", "delete", "-h"});
  EXPECT_THAT(run.out,
              HasSubstr("  zorvanctl diagnostic delete [flags]\n\nFlags:\n  -h, --help   help for delete\n"));

  run = Zorvanctl({"help", "help"});
  EXPECT_THAT(run.out, StartsWith("Help provides help for any command in the application.\n"
                                  "Simply type zorvanctl help [path to command] for full details.\n\n"
                                  "Usage:\n  zorvanctl help [command] [flags]\n"));
}

TEST(CliTest, UnknownHelpTopicPrintsUsageOnStandardError) {
  const ProgramRun run = Zorvanctl({"help", "xyz"});
  EXPECT_EQ(run.out, "");
  // The root was not run, so its own help flag is not declared yet.
  std::string usage = kRootUsage;
  // This has to match the line inside kRootUsage exactly, spaces included. If it did not, find
  // would return npos and erase would throw std::out_of_range instead of giving a readable
  // mismatch.
  const std::string helpLine = "  -h, --help                          help for zorvanctl\n";
  usage.erase(usage.find(helpLine), helpLine.size());
  EXPECT_EQ(run.err, "Unknown help topic [`xyz`]\n" + usage);
  // An unknown topic still ends with status 0, unlike an unknown command word, which ends with 1
  // in the failures test.
  EXPECT_EQ(run.status, 0);
}

// The err text is the whole of standard error, including the suggestion block where one is
// expected.
struct FailureCase {
  std::vector<std::string> words;
  std::string err;
};

// Suggestions ignore case (DEL gives delete), accept a prefix (d gives three commands, in
// alphabetical order) and tolerate a slip such as aply or versoin. The word hlp gets none,
// although it is one letter away from help.
TEST(CliTest, FailuresPrintOneErrorLineAndStatusOne) {
  // The --v value is an int8, so -128 to 127 is accepted: 200 and -129 are out of range, while an
  // empty value and 3x are invalid syntax. Flag errors print no usage hint, but unknown commands
  // do. The --org=myorg case fails in a boolean parser because apply reads --org as a switch.
  const FailureCase cases[] = {
      {{"aply"},
       "Error: unknown command \"aply\" for \"zorvanctl\"\n\nDid you mean this?\n\tapply\n\n"
       "Run 'zorvanctl --help' for usage.\n"},
      {{"xyz"}, "Error: unknown command \"xyz\" for \"zorvanctl\"\nRun 'zorvanctl --help' for usage.\n"},
      {{"DEL"},
       "Error: unknown command \"DEL\" for \"zorvanctl\"\n\nDid you mean this?\n\tdelete\n\n"
       "Run 'zorvanctl --help' for usage.\n"},
      {{"d"},
       "Error: unknown command \"d\" for \"zorvanctl\"\n\nDid you mean "
       "this?\n\tdelete\n\tdiagnostic\n\tdiff\n\n"
       "Run 'zorvanctl --help' for usage.\n"},
      {{"hlp"}, "Error: unknown command \"hlp\" for \"zorvanctl\"\nRun 'zorvanctl --help' for usage.\n"},
      {{"--verbose", "versoin"},
       "Error: unknown command \"versoin\" for \"zorvanctl\"\n\nDid you mean this?\n\tversion\n\n"
       "Run 'zorvanctl --help' for usage.\n"},
      {{"apply", "-v=2"}, "Error: unknown shorthand flag: 'v' in -v=2\n"},
      {{"apply", "--v=200"},
       "Error: invalid argument \"200\" for \"--v\" flag: strconv.ParseInt: parsing \"200\": value out of "
       "range\n"},
      {{"encode", "--v=-129"},
       "Error: invalid argument \"-129\" for \"--v\" flag: strconv.ParseInt: parsing \"-129\": value out of "
       "range\n"},
      {{"encode", "--v="},
       "Error: invalid argument \"\" for \"--v\" flag: strconv.ParseInt: parsing \"\": invalid syntax\n"},
      {{"encode", "--v", "3x"},
       "Error: invalid argument \"3x\" for \"--v\" flag: strconv.ParseInt: parsing \"3x\": invalid syntax\n"},
      {{"apply", "--org=myorg"},
       "Error: invalid argument \"myorg\" for \"--org\" flag: strconv.ParseBool: parsing \"myorg\": invalid "
       "syntax\n"},
      {{"encode", "--env"}, "Error: flag needs an argument: --env\n"},
      {{"encode", "-f"}, "Error: flag needs an argument: 'f' in -f\n"},
      {{"encode", "--nope"}, "Error: unknown flag: --nope\n"},
      {{"encode", "---x"}, "Error: bad flag syntax: ---x\n"},
      {{"encode", "--=x"}, "Error: bad flag syntax: --=x\n"},
      {{"--nope"}, "Error: unknown flag: --nope\n"},
      // A flag the root does not know is taken to need a value, so the word
      // after it is not looked at as a command.
      {{"--restore", "apply"}, "Error: unknown flag: --restore\n"},
      // Asking for help does not rescue a word that names no command.
      {{"xyz", "--help"},
       "Error: unknown command \"xyz\" for \"zorvanctl\"\nRun 'zorvanctl --help' for usage.\n"},
      {{"encode", "--env", "test"}, "Error: please provide an org name using --org option\n"},
  };
  // Standard output must stay empty on failure, so that a script capturing it does not take an
  // error text for a result.
  for (const auto& c : cases) {
    const ProgramRun run = Zorvanctl(c.words);
    const std::string words = testing::PrintToString(c.words);
    EXPECT_EQ(run.err, c.err) << words;
    EXPECT_EQ(run.out, "") << words;
    EXPECT_EQ(run.status, 1) << words;
  }
}

// Here err holds the result and not an error, since encode writes its names to standard error.
struct EncodeCase {
  std::vector<std::string> words;
  std::string err;
};

// A name is the organization, then the environment if given, then a seven-character suffix. The
// 20-letter organization is cut to its first 15 letters before the suffix. The order of --org and
// --env on the command line makes no difference.
TEST(CliTest, EncodePrintsNamesOnStandardError) {
  // Without --org and --env nothing is printed and the status is 0, while --env alone is an error
  // in the failures test. After "--" the words are positional, so "--env x" there leaves the
  // organization-only name. The value 0x7f is 127, the largest that --v takes.
  const EncodeCase cases[] = {
      {{"encode"}, ""},
      {{"encode", "--org", "abc"}, "abc-ba7816b\n"},
      {{"encode", "--org=abc", "--env", "def"}, "abc-def-ec59528\n"},
      {{"encode", "--env=def", "extra", "--org", "abc"}, "abc-def-ec59528\n"},
      {{"encode", "--org", "abcdefghijklmnopqrst"}, "abcdefghijklmno-dd65eea\n"},
      {{"--org", "abc", "encode"}, "abc-ba7816b\n"},  // flags may stand before the command word
      // The command word is taken out, not an earlier flag value that reads the same.
      {{"--env", "encode", "--org", "abc", "encode"}, "abc-encode-d5919b2\n"},
      {{"encode", "--org", "abc", "--", "--env", "x"}, "abc-ba7816b\n"},
      {{"encode", "--org", "abc", "--v=0x7f", "--verbose=false"}, "abc-ba7816b\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Zorvanctl(c.words);
    const std::string words = testing::PrintToString(c.words);
    EXPECT_EQ(run.err, c.err) << words;
    EXPECT_EQ(run.out, "") << words;
    EXPECT_EQ(run.status, 0) << words;
  }
}

TEST(CliTest, VersionPrintsFiveLinesAndIgnoresExtraWords) {
  const ProgramRun run = Zorvanctl({"version", "extra", "words"});
  // MatchesRegex has to match the entire string, so an additional line would fail as well. The
  // stamps differ from build to build, which is why only their shape is checked; [0-9:]{8} stands
  // for a time such as 12:34:56.
  EXPECT_THAT(run.out, testing::MatchesRegex("Version: [^\n]+\nCommit: [^\n]+\nBuild ID: [^\n]+\n"
                                             "Build Time: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z\n"
                                             "(GCC|Clang) Version: [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
}

// version -o json: the same stamps as the lines, as one JSON object.
TEST(CliTest, VersionAsJson) {
  // The text form is the reference: the loop rebuilds these lines from the JSON members and
  // expects equality, so both forms must carry the same stamps.
  const ProgramRun lines = Zorvanctl({"version"});
  // Spelling out the type of the first element lets the compiler deduce the list's element type;
  // the bare braces after it could not provide that.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"version", "-o", "json"},
                                                {"--output=json", "version"},
                                                {"version", "-ojson"}}) {
    const ProgramRun run = Zorvanctl(words);
    // ASSERT is needed here, because parsing the empty output of a failed run would throw.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json stamps = nlohmann::json::parse(run.out);
    // Six members stand against five text lines, because the compiler's name and its version share
    // the last line.
    ASSERT_EQ(stamps.size(), 6u);
    const std::string compiler = stamps["compiler"];
    EXPECT_EQ("Version: " + stamps["version"].get<std::string>() +
                  "\nCommit: " + stamps["commit"].get<std::string>() +
                  "\nBuild ID: " + stamps["buildId"].get<std::string>() +
                  "\nBuild Time: " + stamps["buildTime"].get<std::string>() + "\n" + compiler +
                  " Version: " + stamps["compilerVersion"].get<std::string>() + "\n",
              lines.out);
  }
  // Asking for text must equal the output without -o, so text is the default format.
  EXPECT_EQ(Zorvanctl({"version", "-o", "text"}).out, lines.out);
  const ProgramRun yaml = Zorvanctl({"version", "-o", "yaml"});
  EXPECT_EQ(yaml.status, 1);
  EXPECT_EQ(yaml.out, "");
  EXPECT_EQ(yaml.err, "Error: unknown output format yaml (json, text)\n");
}

TEST(CliTest, LocalFlagsTakeThePlaceOfGlobalOnes) {
  // On apply, --org is a switch: the next word is positional, not its value.
  ProgramRun run = Zorvanctl({"apply", "--org", "myorg", "--v=2"});
  // Only the parsing is judged here. How far apply gets afterwards depends on the surroundings, so
  // neither the status nor the rest of the output is checked.
  EXPECT_THAT(run.err, testing::Not(HasSubstr("invalid argument")));
  // On diagnostic, --dry-run is its own string flag: the word after it is
  // the flag's value, not a sub-command.
  run = Zorvanctl({"diagnostic", "--dry-run", "client"});
  // Getting as far as loading the configuration shows that the words were parsed. The end of the
  // message is left open because it depends on the file system.
  EXPECT_THAT(run.err, HasSubstr("Error: unable to load configuration: "));
}

TEST(CliTest, MalformedWordsNeverCrash) {
  // The list covers empty words, lone dashes, flags cut short, bytes that are not valid UTF-8 and
  // unusual number spellings. The words of 100000 characters stay below the 131072 bytes that
  // Linux allows for one argument, so they do reach the program.
  const std::vector<std::vector<std::string>> cases = {
      {""},
      {"", ""},
      {"-"},
      {"--"},
      {"-", "encode"},
      {"encode", "-"},
      {"encode", "-="},
      {"encode", "-=x"},
      {"encode", "-f="},
      {"encode", "-hf"},
      {"encode", "--org", std::string(100000, 'a')},
      {std::string(100000, 'x')},
      {"\xff\xfe", "--\xff"},
      {"encode", "-\xff"},
      {"encode", "--v", "--v"},
      {"encode", "--v=1_0", "--v=0b1", "--v=0o7", "--v=-0x80", "--v=+5", "--v=010"},
      {"--v=_1"},
      {"help", "", "\xff"},
      {"diagnostic", "apply", "delete", "x"},
  };
  for (const auto& words : cases) {
    const ProgramRun run = Zorvanctl(words);
    // Cut to 200 characters, since a failure would otherwise print a word of 100000.
    const std::string shown = testing::PrintToString(words).substr(0, 200);
    ASSERT_TRUE(run.status == 0 || run.status == 1) << shown << " status " << run.status;
    // Calling rfind with position 0 tests for a prefix. The second condition wants a newline
    // before "Error: ", so the word in the middle of a progress line does not count as the error
    // line.
    if (run.status == 1) {
      // Handlers may write progress before their error line.
      EXPECT_TRUE(run.err.rfind("Error: ", 0) == 0 || run.err.find("\nError: ") != std::string::npos)
          << shown;
    }
  }
}

}  // namespace
}  // namespace zorvan::e2e

/*
 * Renders small template sets from a scratch directory and compares the joined stream or the error
 * text. The cases cover file selection and order, separators, failures while listing, reading,
 * parsing and executing, debug logging, and the default base directory. Most go through
 * StreamOrError, which folds both outcomes into one string. Two tests change state of the whole
 * process, the debug flag and the working directory, and put it back before their later checks.
 */
#include "render/render_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "log/logger.h"
#include "support/captured_stream.h"
#include "support/scratch_directory.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The prefix keeps a failure apart from a rendered stream and shows its message when a comparison
// fails.
std::string StreamOrError(const Result<std::string>& stream) {
  return stream.ok() ? *stream : "error: " + stream.error().message();
}

TEST(BuildK8SYamlTest, JoinsSelectedFilesInOrder) {
  ScratchDirectory scratch;
  scratch.Write("templates/b.yaml", "b: {{.Org}}");
  scratch.Write("templates/a.yaml", "a: 1\n");
  scratch.Write("templates/notes.txt", "not a template");
  scratch.Write("templates/sub/c.yaml", "c: 3");
  config::Config config;
  config.Org = "org1";
  // Neither notes.txt nor the file in the subfolder is rendered. The blank line comes from the
  // line feed of a.yaml followed by the one that starts the separator.
  EXPECT_EQ(StreamOrError(BuildK8SYaml("templates", {}, {}, config, scratch.path())),
            "a: 1\n\n---\nb: org1\n");
}

TEST(BuildK8SYamlTest, SeparatorsAndEmptySets) {
  // In the ordering case, full names would put "x-y.yaml" before "x.yaml", as '-' sorts below '.'.
  // Without the extension "x" is a prefix of the others and comes first.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> include, exclude;
    std::string want;
  } cases[] = {
      {"empty directory", {}, {}, {}, "\n"},
      {"everything excluded", {{"x-init.yaml", "x"}}, {}, {"init"}, "\n"},
      {"nothing included", {{"x.yaml", "x"}}, {"absent"}, {}, "\n"},
      {"empty output is an empty document", {{"a.yaml", ""}, {"b.yaml", "b"}}, {}, {}, "\n---\nb\n"},
      {"own trailing separator kept",
       {{"a.yaml", "a"}, {"b.yaml", "b\n---\n"}},
       {},
       {},
       "a\n---\nb\n---\n\n"},
      {"order by name without extension",
       {{"x-y.yaml", "2"}, {"x.z.yaml", "3"}, {"x.yaml", "1"}},
       {},
       {},
       "1\n---\n2\n---\n3\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory scratch;
    // Made explicitly because the case without files would otherwise have no directory to read and
    // would fail.
    scratch.MakeDirectory("set");
    for (const auto& [name, text] : c.files) scratch.Write("set/" + name, text);
    EXPECT_EQ(StreamOrError(BuildK8SYaml("set", c.include, c.exclude, config::Config(), scratch.path())),
              c.want)
        << c.name;
  }
}

TEST(BuildK8SYamlTest, FailuresNameTheFile) {
  ScratchDirectory scratch;
  scratch.Write("templates/a.yaml", "fine");
  // An unknown function is already refused at parsing, before anything of this file is rendered.
  scratch.Write("templates/b.yaml", "{{nope .Org}}");
  const std::string parse_error =
      StreamOrError(BuildK8SYaml("templates", {}, {}, config::Config(), scratch.path()));
  EXPECT_THAT(parse_error,
              StartsWith("error: unable to render template templates/b.yaml: template: b.yaml:1: "));
  EXPECT_THAT(parse_error, HasSubstr("function \"nope\" not defined"));

  // This version parses, then fails while executing, after some text has been produced. The result
  // is still just the error, without the partial text.
  scratch.Write("templates/b.yaml", "partial output {{validateInstanceID .InstanceID}}");
  const std::string exec_error =
      StreamOrError(BuildK8SYaml("templates", {}, {}, config::Config(), scratch.path()));
  EXPECT_THAT(exec_error,
              StartsWith("error: unable to render template templates/b.yaml: template: b.yaml:1:"));
  EXPECT_THAT(exec_error, HasSubstr("please provide instanceID"));

  // The message names the directory as it was passed, not the path under the scratch directory.
  EXPECT_EQ(StreamOrError(BuildK8SYaml("missing", {}, {}, config::Config(), scratch.path())),
            "error: unable to load template files: failed to read dir missing: open missing: no such file or "
            "directory");
}

TEST(BuildK8SYamlTest, UnreadableFileFailsTheSet) {
  ScratchDirectory scratch;
  scratch.Write("templates/a.yaml", "a");
  // A link to a missing target is listed like a file but cannot be opened, so the failure comes
  // from the read. This message does show the resolved path.
  ASSERT_EQ(symlink("nowhere", scratch.Join("templates/b.yaml").c_str()), 0);
  EXPECT_EQ(StreamOrError(BuildK8SYaml("templates", {}, {}, config::Config(), scratch.path())),
            "error: unable to render template templates/b.yaml: open " + scratch.Join("templates/b.yaml") +
                ": no such file or directory");
}

TEST(BuildK8SYamlTest, WritesDebugLinePerFile) {
  ScratchDirectory scratch;
  scratch.Write("templates/a.yaml", "a");
  scratch.Write("templates/b.yml", "b");
  log::DebugEnabled = true;
  // Starts as an error so that the check below fails if the captured function never assigns a
  // stream.
  Result<std::string> stream = Error("not rendered");
  const std::string err = test_support::CaptureStderr(
      [&] { stream = BuildK8SYaml("templates", {}, {}, config::Config(), scratch.path()); });
  // Reset before the assertion, which would leave the test on failure and keep debug output on for
  // later tests.
  log::DebugEnabled = false;
  ASSERT_TRUE(stream.ok());
  EXPECT_THAT(err, HasSubstr("Processing template file: templates/a.yaml\n"));
  // The ".yml" file is not picked up as a template, so no line is written for it.
  EXPECT_THAT(err, ::testing::Not(HasSubstr("b.yml")));
}

TEST(BuildK8SYamlTest, FindsTemplatesInWorkingDirectoryByDefault) {
  ScratchDirectory scratch;
  scratch.Write("templates/a.yaml", "{{.Namespace}}");
  config::Config config;
  config.Namespace = "ns";
  // The working directory belongs to the whole process, so it is saved here and restored before
  // the result is compared and the scratch directory is removed.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(scratch.path().c_str()), 0);
  Result<std::string> stream = BuildK8SYaml("templates", {}, {}, config);
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_EQ(StreamOrError(stream), "ns\n");
}

}  // namespace
}  // namespace zorvan::render

/*
 * Exercises getTemplateFiles and shouldRender. The listing tests build a small tree in a scratch
 * directory, pass its path as the base directory, and compare whole ordered lists or whole error
 * messages. The selection test needs no files, since it judges paths as plain text.
 */
#include "render/template_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scratch_directory.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;

using ::testing::ElementsAre;

std::vector<std::string> Listed(const ScratchDirectory& scratch, std::string_view directory) {
  Result<std::vector<std::string>> paths = getTemplateFiles(directory, scratch.path());
  // The message is streamed only when the check fails, so error() is not called on a successful
  // result. EXPECT is used because ASSERT cannot return from a non-void function.
  EXPECT_TRUE(paths.ok()) << paths.error().message();
  return paths.ok() ? *paths : std::vector<std::string>{};
}

TEST(TemplateFilesTest, ListsFilesOrderedByNameWithoutExtension) {
  ScratchDirectory scratch;
  for (const char* name :
       {"b.yaml", "a.yaml", "notes.txt", "x.yaml", "x-y.yaml", "x.z.yaml", "x.yml", "X.YAML"}) {
    scratch.Write(std::string("templates/") + name, "");
  }
  scratch.MakeDirectory("templates/sub");
  scratch.Write("templates/sub/inner.yaml", "");
  // Both "x" files precede "x-y.yaml" because the extension is dropped first; by whole path
  // "x-y.yaml" would lead, as '-' sorts before '.'. The tie between them falls to the whole path.
  // The folder "sub" and its content are absent.
  EXPECT_THAT(Listed(scratch, "templates"),
              ElementsAre("templates/X.YAML", "templates/a.yaml", "templates/b.yaml", "templates/notes.txt",
                          "templates/x.yaml", "templates/x.yml", "templates/x-y.yaml", "templates/x.z.yaml"));
}

TEST(TemplateFilesTest, SymbolicLinksAreJudgedByThemselves) {
  ScratchDirectory scratch;
  scratch.MakeDirectory("real-dir");
  scratch.Write("plugins/set/a.yaml", "");
  ASSERT_EQ(symlink(scratch.Join("real-dir").c_str(), scratch.Join("plugins/set/linked.yaml").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", scratch.Join("plugins/set/dangling.yaml").c_str()), 0);
  // A link to a directory is listed like a file, and so is one whose target does not exist: links
  // are not followed to decide.
  EXPECT_THAT(Listed(scratch, "plugins/set"),
              ElementsAre("plugins/set/a.yaml", "plugins/set/dangling.yaml", "plugins/set/linked.yaml"));
}

TEST(TemplateFilesTest, UnreadableDirectoryMessages) {
  ScratchDirectory scratch;
  scratch.Write("file", "");
  Result<std::vector<std::string>> missing = getTemplateFiles("templates", scratch.path());
  ASSERT_FALSE(missing.ok());
  // Messages carry the directory as the caller gave it, without the scratch path in front.
  EXPECT_EQ(missing.error().message(),
            "failed to read dir templates: open templates: no such file or directory");
  Result<std::vector<std::string>> not_directory = getTemplateFiles("file", scratch.path());
  ASSERT_FALSE(not_directory.ok());
  EXPECT_EQ(not_directory.error().message(), "failed to read dir file: readdirent file: not a directory");
}

TEST(TemplateFilesTest, Selection) {
  struct Case {
    std::string path;
    std::vector<std::string> include, exclude;
    bool want;
  } cases[] = {
      {"templates/a.yaml", {}, {}, true},
      {"templates/a.yml", {}, {}, false},
      {"templates/A.YAML", {}, {}, false},
      {"templates/zorvan-init.yaml", {}, {"init"}, false},
      {"templates/preinit.yaml", {}, {"init"}, false},
      {"templates/init-x.yaml", {}, {"init"}, true},
      {"templates/zorvan-environments.yaml", {"env"}, {}, true},
      {"environments/a.yaml", {"env"}, {}, true},  // the directory part counts
      {"templates/zorvan-organization.yaml", {"env"}, {}, false},
      {"templates/x.yaml", {""}, {}, true},
      {"templates/zorvan-environments-init.yaml", {"environments"}, {"init"}, false},  // exclusion wins
      {"templates/zorvan-datastore.yaml", {"zorvan-environments", "zorvan-datastore"}, {}, true},
      {"templates/zorvan-Datastore.yaml", {"zorvan-datastore"}, {}, false},
  };
  // The path streamed here identifies the failing row, and the remaining rows still run.
  for (const auto& c : cases) EXPECT_EQ(shouldRender(c.path, c.include, c.exclude), c.want) << c.path;
}

}  // namespace
}  // namespace zorvan::render

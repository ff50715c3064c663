/*
 * Checks how a manifest stream is cut into named objects and how streams land on disk as a folder
 * per step. The splitting test goes through Names, which numbers the pieces and compares their
 * joined text with the input. The writing tests work in a scratch directory and compare the sorted
 * relative paths from Listed, so a stray or missing file shows up as a difference.
 */
#include "render/manifest_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;
using testing::ElementsAre;
using testing::HasSubstr;

// Numbers the pieces from 1, since ++n runs before the call, and returns the file names in stream
// order.
std::vector<std::string> Names(std::string_view stream) {
  std::vector<std::string> names;
  std::string joined;
  size_t n = 0;
  for (const ManifestObject& object : SplitObjects(stream)) {
    names.push_back(ObjectFileName(++n, object));
    joined += object.text;
  }
  // A stream without an object gives no pieces, so there is no text to compare: "\n" would
  // otherwise fail against an empty string.
  if (!names.empty()) {
    EXPECT_EQ(joined, stream);
  }
  return names;
}

TEST(SplitObjectsTest, OneFilePerObjectThatTogetherGiveTheStream) {
  // The document holding just a comment takes no number and travels in front of the Secret. The
  // indented "---" inside the block text does not split, while "--- " with a trailing space does.
  EXPECT_THAT(
      Names("apiVersion: v1\nkind: Namespace\nmetadata: {name: zorvan}\n---\n"
            "# empty one\n---\nkind: Secret\nmetadata:\n  namespace: Zorvan_X\n  name: keys\n"
            "data:\n  a: |\n    ---\n    not a separator\n--- \nkind: ConfigMap\n---\n\n"),
      ElementsAre("0001-namespace-zorvan.yaml", "0002-secret-zorvan-x-keys.yaml", "0003-configmap.yaml"));
  EXPECT_THAT(Names("\n"), ElementsAre());
  // The list is not an object, so numbering starts at the mapping after it; without a kind the
  // name uses "object".
  EXPECT_THAT(Names("[1, 2]\n---\n{metadata: {name: x}}\n"), ElementsAre("0001-object-x.yaml"));
}

std::vector<std::string> Listed(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(WriteManifestDirectoryTest, FoldersPerStepFilesPerObjectOwnerOnly) {
  ScratchDirectory scratch;
  const std::string out = scratch.Join("out");
  const std::vector<SentStream> sent = {
      {"apply", "kind: Namespace\nmetadata: {name: a}\n---\nkind: Secret\n"},
      {"oc-apply", "\n"},
      {"apply-server-side", "kind: Deployment\n"}};
  ASSERT_TRUE(WriteManifestDirectory(out, sent, /*force=*/false));
  // The folder number follows the stream's position, so the third stream gets 030 although the
  // second, having no object, leaves no file.
  EXPECT_THAT(Listed(out), ElementsAre("010-apply/0001-namespace-a.yaml", "010-apply/0002-secret.yaml",
                                       "030-apply-server-side/0001-deployment.yaml"));
  // The piece keeps the separator before it, and the line feed added after the stream ends up in
  // the last file.
  EXPECT_EQ(scratch.Read("out/010-apply/0002-secret.yaml"), "---\nkind: Secret\n\n");
  struct stat status {};
  ASSERT_EQ(::stat((out + "/010-apply/0002-secret.yaml").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // A second run is refused, unless forced; then only what it writes is there,
  // beside what the user keeps in the folder.
  scratch.Write("out/README", "mine");
  Status again = WriteManifestDirectory(out, sent, /*force=*/false);
  ASSERT_FALSE(again);
  EXPECT_THAT(again.error().message(), HasSubstr("is not empty"));
  ASSERT_TRUE(WriteManifestDirectory(out, {{"delete", "kind: Service\n"}}, /*force=*/true));
  // The forced run removed 010-apply and 030-apply-server-side but kept README.
  EXPECT_THAT(Listed(out), ElementsAre("010-delete/0001-service.yaml", "README"));
}

TEST(WriteManifestDirectoryTest, LeavesNothingBehindOnFailure) {
  ScratchDirectory scratch;
  // A file of the user's takes the second step's folder name.
  scratch.Write("out/020-delete", "mine");
  // The first step can be written, but the second needs a folder where a file stands. The listing
  // below shows that 010-apply is gone again and the user's file is kept, even with force.
  Status written =
      WriteManifestDirectory(scratch.Join("out"), {{"apply", "kind: A\n"}, {"delete", "kind: B\n"}}, true);
  ASSERT_FALSE(written);
  EXPECT_THAT(written.error().message(), HasSubstr("020-delete"));
  EXPECT_THAT(Listed(scratch.Join("out")), ElementsAre("020-delete"));

  // A regular file stands where a parent folder is needed, so the directory cannot be made.
  EXPECT_FALSE(WriteManifestDirectory(scratch.Join("out/020-delete/x"), {{"apply", "kind: A\n"}}, false));
  // Missing folders are made.
  EXPECT_TRUE(WriteManifestDirectory(scratch.Join("made/x"), {{"apply", "kind: A\n"}}, false));
  EXPECT_THAT(Listed(scratch.Join("made")), ElementsAre("x/010-apply/0001-a.yaml"));
}

}  // namespace
}  // namespace zorvan::render

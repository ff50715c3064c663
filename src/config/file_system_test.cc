/*
 * Checks the two large-file readers against real files in a scratch folder, comparing whole
 * contents and exact messages. One test runs ReadLargeFile over paths of different types. The
 * other takes a file's status, resizes the file and then calls ReadOpenFile, which makes the
 * change deterministic instead of a race with a second thread.
 */
#include "config/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_directory.h"

namespace zorvan::config {
namespace {

namespace fs = std::filesystem;

TEST(ReadLargeFileTest, ReadsRegularFilesWholeAndRefusesTheRest) {
  test_support::ScratchDirectory scratch;
  std::string large(size_t{5} << 20, 'x');
  // Marks spread over the 5 MiB, so a chunk that was misplaced or read twice would not compare
  // equal: index 4093 gets 'a' + 11, an 'l'.
  for (size_t i = 0; i < large.size(); i += 4093) large[i] = static_cast<char>('a' + i % 26);
  const std::string fifo = scratch.Join("fifo.yaml");
  // No process writes to this FIFO, so an open that waited for a writer would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string directory = scratch.MakeDirectory("folder.yaml");
  const std::string missing = scratch.Join("missing.yaml");

  struct Case {
    std::string path, content, message;
  };
  for (const Case& test : {
           // An empty message marks a file that must be read whole. The folder's message starts
           // with "read", not "open".
           Case{scratch.Write("small.yaml", "kind: Pod\n"), "kind: Pod\n", ""},
           Case{scratch.Write("empty.yaml", ""), "", ""},
           Case{scratch.Write("large.yaml", large), large, ""},
           Case{fifo, "", "open " + fifo + ": not a regular file"},
           Case{"/dev/zero", "", "open /dev/zero: not a regular file"},
           Case{directory, "", "read " + directory + ": is a directory"},
           Case{missing, "", "open " + missing + ": no such file or directory"},
       }) {
    Result<FileText> text = ReadLargeFile(test.path);
    if (test.message.empty()) {
      ASSERT_TRUE(text.ok()) << test.path << ": " << text.error().message();
      EXPECT_TRUE(text->view() == test.content) << test.path;
    } else {
      ASSERT_FALSE(text.ok()) << test.path;
      EXPECT_EQ(text.error().message(), test.message);
    }
  }
}

// A file that changes size between its status and its read: it is never
// taken for the shorter or longer file it became.
TEST(ReadLargeFileTest, AFileThatChangesWhileReadFails) {
  test_support::ScratchDirectory scratch;
  const std::string content(size_t{3} << 20, 'y');
  struct Case {
    std::string name;
    off_t size_after;
  };
  for (const Case& test : {Case{"truncated.yaml", 1000}, Case{"emptied.yaml", 0},
                           Case{"grown.yaml", static_cast<off_t>(content.size() + 10)}}) {
    const std::string path = scratch.Write(test.name, content);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat before;
    ASSERT_EQ(::fstat(fd, &before), 0);
    // From here `before` still says 3145728 bytes while the file holds 1000, 0 or 3145738.
    fs::resize_file(path, static_cast<uintmax_t>(test.size_after));
    Result<FileText> text = ReadOpenFile(fd, before, path);
    ::close(fd);
    ASSERT_FALSE(text.ok()) << test.name;
    EXPECT_EQ(text.error().message(), "read " + path + ": file changed while being read");
  }
}

}  // namespace
}  // namespace zorvan::config

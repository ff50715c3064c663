#include "log/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace zorvan::log {
namespace {

// Reads everything from fd until it ends.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// More pieces than one writev takes, some empty, larger in all than a pipe
// holds, so that writes end part-way through pieces.
TEST(WriteAllPiecesTest, WritesEveryPieceInOrderThroughPartialWrites) {
  std::vector<std::string> texts;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    texts.push_back(i % 7 == 0 ? std::string()
                               : std::string(static_cast<size_t>(i % 300), static_cast<char>('a' + i % 26)));
    expected += texts.back();
  }
  std::vector<std::string_view> pieces(texts.begin(), texts.end());
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string received;
  std::thread reader([&] { received = Drain(fds[0]); });
  EXPECT_EQ(WriteAllPieces(fds[1], pieces), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST(WriteAllPiecesTest, ReportsTheErrorOfTheFailedWrite) {
  const std::string_view pieces[] = {"a", "b"};
  EXPECT_EQ(WriteAllPieces(-1, pieces), EBADF);
  EXPECT_EQ(WriteAllPieces(-1, {}), 0);  // nothing to write: no call at all
}

}  // namespace
}  // namespace zorvan::log

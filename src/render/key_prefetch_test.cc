#include "render/key_prefetch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "render/self_signed_cert.h"

namespace zorvan::render {
namespace {

// The keys of `calls` certificate calls made while a prefetch of `expected`
// keys runs, the first and every other call through the CA function.
std::vector<std::string> KeysOfCalls(size_t expected, size_t calls) {
  std::vector<std::string> keys;
  const KeyPrefetch prefetch(expected);
  for (size_t call = 0; call < calls; ++call) {
    if (call % 2 == 0) {
      Result<CAAndCertInfo> info = NewSelfSignedCAAndCert("zorvan-cassandra");
      EXPECT_TRUE(info) << info.error().message();
      if (info) keys.push_back(info->Key);
    } else {
      Result<SSLInfo> info = NewSelfSignedCert();
      EXPECT_TRUE(info) << info.error().message();
      if (info) keys.push_back(info->Key);
    }
  }
  return keys;
}

TEST(KeyPrefetchTest, MakesOneFreshKeyPerCallWhateverWasExpected) {
  struct Case {
    size_t expected;
    size_t calls;
  };
  // Fewer, as many and more calls than expected; none at all.
  const Case cases[] = {{0, 2}, {2, 2}, {1, 3}, {3, 1}, {4, 0}};
  std::set<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE("expected " + std::to_string(c.expected) + ", calls " + std::to_string(c.calls));
    const size_t before = KeysMade();
    const std::vector<std::string> keys = KeysOfCalls(c.expected, c.calls);
    EXPECT_EQ(KeysMade() - before, c.calls);
    ASSERT_EQ(keys.size(), c.calls);
    for (const std::string& key : keys) EXPECT_TRUE(seen.insert(key).second) << "a key came twice";
  }
}

}  // namespace
}  // namespace zorvan::render

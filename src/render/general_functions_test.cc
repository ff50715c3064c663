#include "render/general_functions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/scratch_directory.h"

namespace zorvan::render {
namespace {

using test_support::ScratchDirectory;

TEST(GeneralFunctionsTest, Arithmetic) {
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(add(-1, 1), 0);
  EXPECT_EQ(add(INT64_MAX, 1), INT64_MIN);  // wraps like the platform's integers
}

TEST(GeneralFunctionsTest, CaseMapping) {
  struct Case {
    std::string in, lower, upper;
  } cases[] = {
      {"Api.Example", "api.example", "API.EXAMPLE"},
      {"", "", ""},
      {"\xc3\x84rger \xc3\x9f", "\xc3\xa4rger \xc3\x9f",
       "\xc3\x84RGER \xc3\x9f"},  // Ärger ß: ß has no simple upper
      {"\xce\xa3\xcf\x83\xcf\x82", "\xcf\x83\xcf\x83\xcf\x82", "\xce\xa3\xce\xa3\xce\xa3"},  // Σσς
      {"\xc4\x80\xc4\x81", "\xc4\x81\xc4\x81", "\xc4\x80\xc4\x80"},  // Āā (alternating pairs)
      {"\xc7\x85", "\xc7\x86", "\xc7\x84"},                          // ǅ title case
      {"\xc4\xb1", "\xc4\xb1", "I"},                                 // dotless ı
      {"\xe2\x84\xaa", "k", "\xe2\x84\xaa"},                         // Kelvin sign
      {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80"},  // Deseret
      {"a\xff"
       "b\xc3",
       "a\xff"
       "b\xc3",
       "A\xff"
       "B\xc3"},                                            // invalid bytes stay
      {"\xed\xa0\x80x", "\xed\xa0\x80x", "\xed\xa0\x80X"},  // encoded surrogate is invalid
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toLower(c.in), c.lower) << c.in;
    EXPECT_EQ(toUpper(c.in), c.upper) << c.in;
  }
}

TEST(GeneralFunctionsTest, TextConversions) {
  EXPECT_EQ(hyphenToUnderscoreUpper("zorvan-runtime"), "ZORVAN_RUNTIME");
  EXPECT_EQ(hyphenToUnderscoreUpper("a-b-c"), "A_B_C");
  EXPECT_EQ(normalizeHostAlias("*"), "wildcard");
  EXPECT_EQ(normalizeHostAlias("**"), "**");
  EXPECT_EQ(normalizeHostAlias(" *"), " *");
  EXPECT_EQ(normalizeHostAlias("Api.Example"), "api.example");
  EXPECT_EQ(base64EncodeString(""), "");
  EXPECT_EQ(base64EncodeString("abc"), "YWJj");
  EXPECT_EQ(base64EncodeString("ab"), "YWI=");
  EXPECT_EQ(base64EncodeString("\xff\xfe"), "//4=");
}

TEST(GeneralFunctionsTest, IndexOf) {
  EXPECT_EQ(indexOf("zorvan-runtime", "runtime"), 7);
  EXPECT_EQ(indexOf("zorvan-runtime", "x"), -1);
  EXPECT_EQ(indexOf("zorvan-runtime", ""), 0);
  EXPECT_EQ(indexOf("", "a"), -1);
}

TEST(GeneralFunctionsTest, CassandraServiceMinIndex) {
  const std::pair<int64_t, int64_t> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {6, 2}};
  for (const auto& [replicas, want] : cases) EXPECT_EQ(CassandraServiceMinIndex(replicas), want) << replicas;
}

TEST(GeneralFunctionsTest, LoadFile) {
  ScratchDirectory scratch;
  scratch.Write("key.json", std::string("{\"a\":\n1}\0x", 10));
  scratch.Write("empty", "");

  Result<std::string> content = loadFile(scratch.Join("key.json"));
  ASSERT_TRUE(content.ok()) << content.error().message();
  EXPECT_EQ(*content, std::string("{\"a\":\n1}\0x", 10));

  const std::string fifo = scratch.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = scratch.Join("zero");
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string large = scratch.Write("large", "");
  std::filesystem::resize_file(large, (size_t{64} << 20) + 1);  // sparse

  struct Case {
    std::string path, message;
  } failures[] = {
      {"", "unable to load file '': open : no such file or directory"},
      {scratch.Join("missing"), "unable to load file '" + scratch.Join("missing") + "': open " +
                                    scratch.Join("missing") + ": no such file or directory"},
      {scratch.path(),
       "unable to load file '" + scratch.path() + "': open " + scratch.path() + ": not a regular file"},
      // Neither blocks nor grows without end.
      {fifo, "unable to load file '" + fifo + "': open " + fifo + ": not a regular file"},
      {zero, "unable to load file '" + zero + "': open " + zero + ": not a regular file"},
      {large,
       "unable to load file '" + large + "': read " + large + ": file is larger than the limit of 64 MiB"},
  };
  for (const auto& c : failures) {
    Result<std::string> result = loadFile(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().message(), c.message);
  }
  EXPECT_EQ(MissingFilePathError("x").message(), "\n|\n|\nmissing file path configuration for \"x\"");
  EXPECT_EQ(MissingFilePathError("a\"b").message(), "\n|\n|\nmissing file path configuration for \"a\\\"b\"");
}

TEST(GeneralFunctionsTest, LoadFileForSecret) {
  ScratchDirectory scratch;
  scratch.Write("empty", "");
  scratch.Write("abc", "abc");
  EXPECT_EQ(*loadFileForSecret(scratch.Join("empty")), "");
  EXPECT_EQ(*loadFileForSecret(scratch.Join("abc")), "YWJj");
  Result<std::string> missing = loadFileForSecret(scratch.Join("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "unable to load file for secret: " + scratch.Join("missing"));
}

}  // namespace
}  // namespace zorvan::render

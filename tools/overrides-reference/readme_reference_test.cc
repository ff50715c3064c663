/*
 * Checks that the README's key reference and the bundled JSON schema are byte for byte what the
 * config code generates, so a change to the keys fails here until both files are regenerated.
 * README_PATH and SCHEMA_PATH are macros defined outside this source. The last test runs the
 * section functions on a small text in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "config/key_reference.h"
#include "config/overrides_schema.h"
#include "readme_section.h"

namespace zorvan::docs {
namespace {

TEST(ReadmeReference, MatchesTheRecordDescription) {
  std::ifstream in(README_PATH, std::ios::binary);
  ASSERT_TRUE(in) << README_PATH;
  std::stringstream document;
  document << in.rdbuf();
  auto section = ReferenceSection(document.str());
  ASSERT_TRUE(section.ok()) << section.error().message();
  // Comparing inside EXPECT_TRUE makes a failure print the hint below and not both long texts.
  EXPECT_TRUE(*section == config::KeyReferenceMarkdown())
      << "README.md's key reference is out of date: run `overrides-reference --update README.md` "
         "from the build directory's tools/overrides-reference";
}

TEST(OverridesSchema, TheBundlesIsTheGeneratedOne) {
  std::ifstream in(SCHEMA_PATH, std::ios::binary);
  ASSERT_TRUE(in) << SCHEMA_PATH;
  std::stringstream shipped;
  shipped << in.rdbuf();
  EXPECT_TRUE(shipped.str() == config::OverridesJsonSchema())
      << "bundle/overrides.schema.json is out of date: run `zorvanctl schema > bundle/overrides.schema.json`";
}

TEST(ReadmeReference, ReplacesOnlyBetweenTheMarkers) {
  // The marker constants carry their own line feeds, so none are added around them.
  const std::string document = std::string("intro\n") + std::string(kReferenceBegin) + "old\n" +
                               std::string(kReferenceEnd) + "outro\n";
  auto replaced = ReplaceReferenceSection(document, "new\nlines\n");
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(*replaced, std::string("intro\n") + std::string(kReferenceBegin) + "new\nlines\n" +
                           std::string(kReferenceEnd) + "outro\n");
  EXPECT_EQ(*ReferenceSection(*replaced), "new\nlines\n");

  // The begin marker is present, so the error has to name the end marker, without its line feed.
  auto missing = ReplaceReferenceSection("intro\n" + std::string(kReferenceBegin), "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "missing marker line <!-- overrides-reference: end -->");
}

}  // namespace
}  // namespace zorvan::docs

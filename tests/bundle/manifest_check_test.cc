/*
 * Feeds small literal streams to StreamProblems and pins which problems come back, in what order
 * and with which object number. Sound streams must give an empty list; broken ones are held in a
 * table with the expected start of each message. A change to the wording in the checker therefore
 * has to be made here too.
 */
#include "manifest_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zorvan::bundle_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The empty documents sit at the start, in a row and around a lone comment. The ClusterRoleBinding
// has a namespace only under subjects, which is not its own, and passes because its kind is
// cluster-scoped.
TEST(StreamProblemsTest, AcceptsObjectsAndEmptyDocuments) {
  EXPECT_THAT(
      StreamProblems("\n---\n"
                     "apiVersion: v1\nkind: Secret\nmetadata:\n  name: s\n  namespace: zorvan\n"
                     "---\n---\n# only a comment\n---\n"
                     "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: zorvan\n"
                     "---\n"
                     "apiVersion: rbac.authorization.k8s.io/v1\nkind: ClusterRoleBinding\n"
                     "metadata: {name: b}\nsubjects:\n- {kind: ServiceAccount, name: a, namespace: x}\n"),
      IsEmpty());
  EXPECT_THAT(StreamProblems("\n"), IsEmpty());
}

TEST(StreamProblemsTest, NamesEveryBrokenObject) {
  struct Case {
    const char* name;
    const char* stream;
    std::vector<std::string> problems;
  };
  // A bare "name:" is null and "yes" is read as a boolean, so both show as "?" in the label and
  // fail as names. Where metadata is absent, the check ends there and no problem about the name
  // follows.
  const Case cases[] = {
      {"namespaced kind without namespace",
       "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: c\n",
       {"object 1 (ConfigMap \"c\"): namespaced kind without metadata.namespace"}},
      {"empty name and namespace",
       "apiVersion: v1\nkind: Secret\nmetadata:\n  name:\n  namespace: \"\"\n",
       {"object 1 (Secret \"?\"): metadata.name is not a non-empty text",
        "object 1 (Secret \"?\"): namespaced kind without metadata.namespace"}},
      {"name read as a boolean",
       "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: yes\n",
       {"object 1 (Namespace \"?\"): metadata.name is not a non-empty text"}},
      {"no apiVersion, no metadata",
       "kind: Namespace\n",
       {"object 1 (Namespace \"?\"): apiVersion is not a non-empty text",
        "object 1 (Namespace \"?\"): metadata is not a mapping"}},
      {"two documents run together at a seam",
       "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: a\n"
       "---apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: b\n",
       {"not a YAML stream: invalid Yaml document separator: apiVersion: v1"}},
      {"a list instead of an object", "- a\n- b\n", {"object 1: not a mapping but [\"a\",\"b\"]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = StreamProblems(c.stream);
    // Sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
    // Comparing only the start leaves room for the parser to add detail after its message.
    for (size_t i = 0; i < problems.size(); ++i) EXPECT_THAT(problems[i], StartsWith(c.problems[i]));
  }
}

// Five separators surround two objects, yet the Service is object 2: the number follows the parsed
// objects, not the position between separators.
TEST(StreamProblemsTest, CountsObjectsAcrossEmptyDocuments) {
  EXPECT_THAT(StreamProblems("---\n---\napiVersion: v1\nkind: Namespace\nmetadata: {name: a}\n---\n\n---\n"
                             "apiVersion: v1\nkind: Service\nmetadata: {name: s}\n"),
              ElementsAre("object 2 (Service \"s\"): namespaced kind without metadata.namespace"));
}

}  // namespace
}  // namespace zorvan::bundle_test

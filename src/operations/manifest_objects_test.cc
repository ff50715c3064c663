#include "operations/manifest_objects.h"

#include <gtest/gtest.h>

namespace zorvan::operations {
namespace {

TEST(ManifestObjectsTest, CutsWhereKubectlCuts) {
  const std::string stream =
      "---\n"
      "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: \"ns\"  # quoted\n"
      "--- # a comment after the separator\n"
      "# only a comment\n"
      "---\n"
      "{apiVersion: apps/v1, kind: Deployment, metadata: {name: web, namespace: ns}}\n"
      "---   \n"
      "kind: &k ClusterRole\nmetadata: {name: *k}\n"
      "----not a separator: kubectl refuses it\n";
  auto objects = ListManifestObjects(stream.substr(0, stream.rfind("----")));
  ASSERT_TRUE(objects.ok()) << objects.error().message();
  ASSERT_EQ(objects->size(), 3u);
  const ManifestObject& ns = (*objects)[0];
  EXPECT_EQ(ns.apiVersion + " " + ns.kind + " " + ns.name + " [" + ns.namespaceName + "]",
            "v1 Namespace ns []");
  EXPECT_EQ(stream.substr(ns.begin, ns.end - ns.begin),
            "---\napiVersion: v1\nkind: Namespace\nmetadata:\n  name: \"ns\"  # quoted\n");
  EXPECT_EQ((*objects)[1].namespaceName, "ns");
  EXPECT_EQ((*objects)[2].name, "ClusterRole");
  EXPECT_EQ(stream.substr((*objects)[2].begin, 7), "---   \n");

  auto broken = ListManifestObjects("kind: Namespace\n---\nmetadata: [unclosed\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message().rfind("yaml: line ", 0), 0u) << broken.error().message();
}

}  // namespace
}  // namespace zorvan::operations

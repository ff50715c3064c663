/*
 * Checks how a manifest stream is cut into documents and how the identity and offsets of each come
 * out. The cases cover separator lines, documents that are left out, YAML forms in which a quick
 * reading of block style has to agree with a full parse, and faults inside and outside the
 * identity entries. Identity flattens an object to one line, so that a table row can state the
 * expected result as text. The last test compares a stream given whole with the same stream given
 * in pieces.
 */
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
  // The line with four dashes is cut off before the call, so the listed text ends after the
  // ClusterRole document. Four documents remain and three are listed, as the second holds nothing
  // but a comment.
  auto objects = ListManifestObjects(stream.substr(0, stream.rfind("----")));
  ASSERT_TRUE(objects.ok()) << objects.error().message();
  ASSERT_EQ(objects->size(), 3u);
  const ManifestObject& ns = (*objects)[0];
  EXPECT_EQ(ns.apiVersion + " " + ns.kind + " " + ns.name + " [" + ns.namespaceName + "]",
            "v1 Namespace ns []");
  // The range takes in the separator line above the document and stops before the next one, so it
  // can be cut out of the stream as it stands.
  EXPECT_EQ(stream.substr(ns.begin, ns.end - ns.begin),
            "---\napiVersion: v1\nkind: Namespace\nmetadata:\n  name: \"ns\"  # quoted\n");
  EXPECT_EQ((*objects)[1].namespaceName, "ns");
  // The name is an alias of the anchor set on kind, so the two entries have to be read with shared
  // anchors.
  EXPECT_EQ((*objects)[2].name, "ClusterRole");
  EXPECT_EQ(stream.substr((*objects)[2].begin, 7), "---   \n");

  // A good first document does not save the stream: the fault in the second fails the whole call.
  // With position 0, rfind tests only whether the message starts with the text.
  auto broken = ListManifestObjects("kind: Namespace\n---\nmetadata: [unclosed\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message().rfind("yaml: line ", 0), 0u) << broken.error().message();
}

// Empty fields keep their spaces, so "spec: {}" gives three spaces and "[]".
std::string Identity(const ManifestObject& object) {
  return object.apiVersion + " " + object.kind + " " + object.name + " [" + object.namespaceName + "]";
}

// Block-style documents are read by their identity entries; the rest falls
// back to reading the document whole. Either way the identity is YAML's.
TEST(ManifestObjectsTest, ReadsTheIdentityAsYamlDoes) {
  struct Case {
    std::string document, identity;
  };
  // The first row hides a false kind in a block text and uses CRLF line ends; neither may leak
  // into the identity. Of two metadata entries the first counts, and metadata that is a sequence
  // gives no name.
  for (const Case& test : {
           Case{"data:\n  big: |\n    kind: Fake\n    metadata:\n# a comment at the margin\n"
                "kind: ConfigMap\r\nmetadata:\r\n  # name: no\r\n\r\n  name: 'cm'\r\n"
                "  namespace: ns\r\napiVersion: v1\n",
                "v1 ConfigMap cm [ns]"},
           // A plain text that goes on over two lines.
           Case{"kind: Cluster\n  Role\nmetadata:\n  labels: {a: b}\n  name: r\n", " Cluster Role r []"},
           Case{"metadata:\n  name: x\nmetadata:\n  name: y\nkind: A\n", " A x []"},
           Case{"spec: {}\n", "   []"},
           Case{"items:\n- a: 1\n-\n  b\nkind: List\nmetadata:\n  name: l\n", " List l []"},
           Case{"metadata:\n- name: x\nkind: K\n", " K  []"},
           // Read whole: what a line at the margin could tie to the rest.
           Case{"meta: &m\n  name: tied\nkind: B\nmetadata: *m\n", " B tied []"},
           Case{"kind: \"Quoted\n  Kind\"\nmetadata: {name: q}\n", " Quoted Kind q []"},
           Case{"  kind: Indented\n  metadata: {name: i}\n", " Indented i []"},
           Case{"? kind\n: Complex\n", " Complex  []"},
           Case{"kind: E\n...\n", " E  []"},
       }) {
    auto objects = ListManifestObjects(test.document);
    ASSERT_TRUE(objects.ok()) << test.document << objects.error().message();
    // A mapping without any identity entry is still listed, with empty fields.
    ASSERT_EQ(objects->size(), 1u) << test.document;
    EXPECT_EQ(Identity(objects->front()), test.identity) << test.document;
  }
}

// A fault outside the identity entries is kubectl's to report: the whole
// document is never parsed for it.
TEST(ManifestObjectsTest, LeavesFaultsOutsideTheIdentityToKubectl) {
  auto listed = ListManifestObjects("kind: A\nmetadata:\n  name: a\ndata:\n  x: [unclosed\n");
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  EXPECT_EQ(Identity(listed->at(0)), " A a []");
  auto broken = ListManifestObjects("kind: A\nmetadata:\n  name: [unclosed\n");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().message().rfind("yaml: line ", 0), 0u) << broken.error().message();
}

// However the stream is cut into pieces, the documents and their offsets
// are those of the whole text.
TEST(ManifestObjectsTest, PiecesReadAsTheWholeText) {
  const std::string stream =
      "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: ns\n---\n"
      "kind: &k Role\nmetadata: {name: *k, namespace: ns}\n--- # c\n"
      "data:\n  long: " +
      std::string(3000, 'z') + "\nkind: ConfigMap\nmetadata:\n  name: cm";
  auto whole = ListManifestObjects(stream);
  ASSERT_TRUE(whole.ok()) << whole.error().message();
  ASSERT_EQ(whole->size(), 3u);
  // Size 1 splits every separator line over several pieces, and at 1000 the text of 3000 letters
  // still runs through more than one.
  for (size_t size : {1u, 2u, 7u, 64u, 1000u}) {
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at < stream.size(); at += size)
      pieces.push_back(std::string_view(stream).substr(at, size));
    auto cut = ListManifestObjects(pieces);
    ASSERT_TRUE(cut.ok()) << size << cut.error().message();
    ASSERT_EQ(cut->size(), whole->size()) << size;
    for (size_t i = 0; i < cut->size(); ++i) {
      EXPECT_EQ(Identity((*cut)[i]), Identity((*whole)[i])) << size;
      EXPECT_EQ((*cut)[i].begin, (*whole)[i].begin) << size;
      EXPECT_EQ((*cut)[i].end, (*whole)[i].end) << size;
    }
  }
}

}  // namespace
}  // namespace zorvan::operations

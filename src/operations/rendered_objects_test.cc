/*
 * Feeds small rendered YAML files to the check and compares its findings, as text and in order,
 * with the expected lists. One definition of a namespaced Widget serves the custom resource tests,
 * which pair it with good and bad objects. The helper passes files on in the order given, so a
 * test decides whether a definition comes before or after its objects. Findings read 1:1 unless a
 * test writes a real template for the check to find.
 */
#include "operations/rendered_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_directory.h"

namespace zorvan::operations {
namespace {

// Serves v1 alone and asks for an integer size, while mode may be left out. The pattern test cuts
// the enum text out by its exact spelling and length, so a change to that line must be made there
// too.
constexpr std::string_view kDefinition =
    "apiVersion: apiextensions.k8s.io/v1\n"
    "kind: CustomResourceDefinition\n"
    "metadata:\n"
    "  name: widgets.example.io\n"
    "spec:\n"
    "  group: example.io\n"
    "  names: {kind: Widget, plural: widgets}\n"
    "  scope: Namespaced\n"
    "  versions:\n"
    "  - name: v1\n"
    "    served: true\n"
    "    schema:\n"
    "      openAPIV3Schema:\n"
    "        type: object\n"
    "        properties:\n"
    "          spec:\n"
    "            type: object\n"
    "            required: [size]\n"
    "            properties:\n"
    "              size: {type: integer}\n"
    "              mode: {type: string, enum: [fast, slow]}\n";

render::RenderedFile Rendered(std::string path, std::string_view text) {
  render::RenderedFile file;
  file.path = std::move(path);
  file.output.Append(text);
  return file;
}

// Becomes one "file:line:column: message" string per finding, in the order Finish appends them.
// The default base directory holds no templates, so places fall back to 1:1.
std::vector<std::string> Check(const std::vector<std::pair<std::string, std::string>>& files,
                               std::string_view base_directory = "/nonexistent") {
  RenderedObjectCheck check(base_directory);
  for (const auto& [path, text] : files) check.Add(Rendered(path, text));
  std::vector<Finding> findings;
  // Has to follow the last Add: until then a definition may still arrive for an object already
  // added.
  check.Finish(findings);
  std::vector<std::string> lines;
  lines.reserve(findings.size());
  for (const Finding& finding : findings) {
    lines.push_back(finding.file + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) +
                    ": " + finding.message);
  }
  return lines;
}

TEST(RenderedObjectsTest, IdentitiesAreCheckedForEveryObject) {
  // The first ConfigMap is complete and yields nothing. The ClusterRole breaks two rules, a
  // group/version with two slashes and an empty metadata, and yields two findings. The Certificate
  // has no namespace either, but no definition among the files gives its scope, so it passes.
  const std::vector<std::string> found = Check({{"a.yaml",
                                                 "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: ok\n"
                                                 "  namespace: ns\n"
                                                 "---\n"
                                                 "apiVersion: v1\nkind: ConfigMap\nmetadata:\n  name: loose\n"
                                                 "---\n"
                                                 "kind: Namespace\nmetadata:\n  name: ns\n"
                                                 "---\n"
                                                 "apiVersion: a/b/c\nkind: ClusterRole\nmetadata: {}\n"
                                                 "---\n"
                                                 // Cluster-wide, or of a kind whose scope is not known.
                                                 "apiVersion: v1\nkind: Namespace\nmetadata:\n  name: ns\n"
                                                 "---\n"
                                                 "apiVersion: cert-manager.io/v1\nkind: Certificate\n"
                                                 "metadata:\n  name: c\n"}});
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "a.yaml:1:1: ConfigMap loose: metadata.namespace: Required value: ConfigMap objects are "
                "namespaced",
                "a.yaml:1:1: Namespace ns: apiVersion: Required value",
                "a.yaml:1:1: ClusterRole (no name): apiVersion: Invalid value: \"a/b/c\": must be VERSION "
                "or GROUP/VERSION",
                "a.yaml:1:1: ClusterRole (no name): metadata.name: Required value",
            }));
}

TEST(RenderedObjectsTest, CustomResourcesMeetTheirDefinitionFromAnyFile) {
  // w1 breaks the schema three times. w2 repeats only the size problem, so it adds to the count of
  // w1's finding instead of making its own. w3 asks for v2, which is not served: it is told so,
  // and its empty spec is not also reported for the missing size.
  const std::string widgets =
      "apiVersion: example.io/v1\nkind: Widget\nmetadata: {name: good, namespace: ns}\nspec: {size: 1}\n"
      "---\n"
      "apiVersion: example.io/v1\nkind: Widget\nmetadata: {name: w1, namespace: ns}\n"
      "spec: {size: \"1\", mode: quick, colour: red}\n"
      "---\n"
      "apiVersion: example.io/v1\nkind: Widget\nmetadata: {name: w2, namespace: ns}\n"
      "spec: {size: \"2\", mode: fast}\n"
      "---\n"
      "apiVersion: example.io/v2\nkind: Widget\nmetadata: {name: w3}\nspec: {}\n";
  const std::vector<std::string> expected = {
      "widgets.yaml:1:1: Widget ns/w1: unknown field \"spec.colour\"",
      std::string("widgets.yaml:1:1: Widget ns/w1: spec.mode: Unsupported value: \"quick\": ") +
          "supported values: \"fast\", \"slow\"",
      // The same problem in two objects is said once.
      std::string("widgets.yaml:1:1: Widget ns/w1: spec.size: Invalid value: \"string\": ") +
          "spec.size in body must be of type integer: \"string\" (and 1 more Widget)",
      std::string("widgets.yaml:1:1: Widget w3: apiVersion: Unsupported value: \"example.io/v2\": ") +
          "supported values: \"example.io/v1\"",
      "widgets.yaml:1:1: Widget w3: metadata.namespace: Required value: Widget objects are namespaced",
  };
  // The definition before its objects, and after them.
  EXPECT_EQ(Check({{"crd.yaml", std::string(kDefinition)}, {"widgets.yaml", widgets}}), expected);
  // Here the objects come first and must wait for their definition, yet the findings and their
  // order stay the same.
  EXPECT_EQ(Check({{"widgets.yaml", widgets}, {"crd.yaml", std::string(kDefinition)}}), expected);
  // Without it, only the identities are checked.
  EXPECT_EQ(Check({{"widgets.yaml", widgets}}), std::vector<std::string>{});
}

TEST(RenderedObjectsTest, APatternThatDoesNotCompileIsAFindingNotAFailure) {
  std::string definition(kDefinition);
  // The 18 characters replaced are exactly "enum: [fast, slow]". The pattern is quoted in the YAML
  // because a bare bracket would break the flow mapping around it. The object satisfies the rest
  // of the schema, so the pattern's finding stands alone.
  definition.replace(definition.find("enum: [fast, slow]"), 18, "pattern: '(['");
  EXPECT_EQ(Check({{"crd.yaml", definition},
                   {"widgets.yaml",
                    "apiVersion: example.io/v1\nkind: Widget\nmetadata: {name: w, namespace: ns}\n"
                    "spec: {size: 1, mode: fast}\n"}}),
            std::vector<std::string>{"widgets.yaml:1:1: Widget ns/w: spec.mode: Internal error: the schema's "
                                     "pattern '([' is not a regular expression"});
}

TEST(RenderedObjectsTest, FindingsArePlacedInTheTemplate) {
  test_support::ScratchDirectory scratch;
  scratch.Write("templates/widgets.yaml",
                "{{- range .Widgets }}\n"
                "---\n"
                "apiVersion: example.io/v1\n"
                "kind: Widget\n"
                "metadata:\n"
                "  name: {{ .Name }}\n"
                "spec:\n"
                "  size: {{ .Size }}\n"
                "{{- end }}\n");
  EXPECT_EQ(
      Check({{"crd.yaml", std::string(kDefinition)},
             {"templates/widgets.yaml",
              "---\napiVersion: example.io/v1\nkind: Widget\nmetadata:\n  name: w\nspec:\n  size: big\n"}},
            scratch.path()),
      (std::vector<std::string>{
          "templates/widgets.yaml:8:3: Widget w: spec.size: Invalid value: \"string\": spec.size in body "
          "must be of type integer: \"string\"",
          "templates/widgets.yaml:5:1: Widget w: metadata.namespace: Required value: Widget objects are "
          "namespaced",
      }));
}

}  // namespace
}  // namespace zorvan::operations

#include "operations/template_place.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvan::operations {
namespace {

// Lines numbered for the reader of the table below.
constexpr std::string_view kTemplate =
    "kind: ConfigMap\n"                         //  1
    "{{- define \"component\" }}\n"             //  2
    "      replicaCountMin: {{ .Min }}\n"       //  3
    "      image: {{ .Image }}\n"               //  4
    "{{- end -}}\n"                             //  5
    "{{- range .Environments }}\n"              //  6
    "---\n"                                     //  7
    "apiVersion: v1\n"                          //  8
    "kind: Secret\n"                            //  9
    "metadata:\n"                               // 10
    "  name: {{ .Name }}-keys\n"                // 11
    "  namespace: {{ $.Namespace }}\n"          // 12
    "---\n"                                     // 13
    "apiVersion: zorvan.io/v1alpha1\n"          // 14
    "kind: ZorvanEnvironment\n"                 // 15
    "metadata:\n"                               // 16
    "  name: {{ .Name }}\n"                     // 17
    "spec:\n"                                   // 18
    "  \"name\": {{ .Name }}\n"                 // 19
    "  components:\n"                           // 20
    "    runtime:\n"                            // 21
    "{{- template \"component\" .Runtime }}\n"  // 22
    "      policies:\n"                         // 23
    "      - type: Pods\n"                      // 24
    "        value: {{ .Pods }}\n"              // 25
    "    synchronizer:\n"                       // 26
    "      image: {{ .Image }}:{{ .Tag }}\n"    // 27
    "{{- end }}\n";                             // 28

TEST(TemplatePlaceTest, PlacesAFieldAtTheLineThatLikelyWritesIt) {
  struct Case {
    std::string_view kind;
    std::string_view path;
    uint32_t line;
    uint32_t column;
  };
  const Case cases[] = {
      // In the kind's own document, not in another kind's.
      {"ZorvanEnvironment", "metadata.name", 17, 3},
      {"Secret", "metadata.name", 11, 3},
      // The most keys of the path above it decide; a quoted key is a key.
      {"ZorvanEnvironment", "spec.name", 19, 3},
      {"ZorvanEnvironment", "spec.components.synchronizer.image", 27, 7},
      // Written by a defined block, wherever it stands.
      {"ZorvanEnvironment", "spec.components.runtime.replicaCountMin", 3, 7},
      // List indexes are not in the text; keys after a dash are keys.
      {"ZorvanEnvironment", "spec.components.runtime.policies[0].value", 25, 9},
      {"ZorvanEnvironment", "spec.components.runtime.policies[1].type", 24, 9},
      // A line whose keys contradict the path is not taken; a defined block
      // may be used anywhere.
      {"ZorvanEnvironment", "spec.components.ridu.image", 4, 7},
      // A field that no line writes: its nearest enclosing key.
      {"ZorvanEnvironment", "metadata.namespace", 16, 1},
      {"ZorvanEnvironment", "spec.components.ridu.installDir", 20, 3},
      // No key at all: the kind's line; an unknown kind takes any document.
      {"ZorvanEnvironment", "", 15, 1},
      {"Deployment", "metadata.namespace", 12, 3},
      {"Deployment", "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::string(c.path));
    const TemplatePlace place = FindTemplatePlace(kTemplate, c.kind, c.path);
    EXPECT_EQ(place.line, c.line);
    EXPECT_EQ(place.column, c.column);
  }
}

}  // namespace
}  // namespace zorvan::operations

#pragma once

// Tables of templates with the output and error text the reference engine
// gives for them, run against the sample record of test_records.h.

#include <gtest/gtest.h>

#include <string>

#include "template/template.h"
#include "template/test_records.h"

namespace text_template::testing {

struct ReferenceCase {
  const char* text;
  const char* output;
  const char* error;  // empty when the template succeeds
};

template <size_t N>
void ExpectReferenceBehaviour(const ReferenceCase (&cases)[N], const FuncMap& funcs = SampleFuncs()) {
  Config config = SampleConfig();
  Value data = Value::Optional(Value::Record(&ConfigType(), &config));
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    std::string error;
    auto parsed = Template::Parse("t.yaml", c.text, funcs);
    if (!parsed.ok()) {
      error = parsed.error().message();
    } else {
      Status status = parsed->Execute(out, data);
      if (!status.ok()) error = status.error().message();
    }
    EXPECT_EQ(out, c.output);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace text_template::testing

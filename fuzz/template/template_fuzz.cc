// Parses the input as a template and executes it against a fixed record.
// Any outcome is fine except a crash, a hang or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "template/template.h"
#include "template/test_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const text_template::FuncMap funcs = text_template::testing::SampleFuncs();
  static const text_template::testing::Config config = text_template::testing::SampleConfig();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = text_template::Template::Parse("fuzz", text, funcs);
  if (!parsed.ok()) return 0;
  std::string out;
  auto status = parsed->Execute(out, text_template::Value::Optional(text_template::Value::Record(
                                         &text_template::testing::ConfigType(), &config)));
  (void)status;
  return 0;
}

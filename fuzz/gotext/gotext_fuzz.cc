// Quoting reads back to the same bytes, ASCII-only quoting is ASCII, and
// decoding and number parsing stay within their input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gotext/parse_number.h"
#include "gotext/quote.h"
#include "gotext/unicode.h"
#include "gotext/utf8.h"

namespace {

// Uses abort rather than assert, so the checks stay active when NDEBUG is defined.
void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool ascii_only : {false, true}) {
    const std::string quoted = gotext::Quote(text, ascii_only);
    std::string back;
    Check(gotext::Unquote(quoted, back) && back == text);
    if (ascii_only)
      for (char c : quoted) Check(static_cast<unsigned char>(c) < 0x80);
  }
  // The raw form has no escapes to protect the text, so it is tried only on text that CanBackquote
  // accepts.
  if (gotext::CanBackquote(text)) {
    std::string back;
    Check(gotext::Unquote("`" + std::string(text) + "`", back) && back == text);
  }
  for (std::string_view rest = text; !rest.empty();) {
    const gotext::DecodedRune d = gotext::DecodeRune(rest);
    // At least one byte per step makes the loop end, even on malformed input; no more than what is
    // left keeps remove_prefix within its precondition.
    Check(d.size >= 1 && d.size <= rest.size());
    rest.remove_prefix(d.size);
  }
  const std::string_view trimmed = gotext::TrimSpace(text);
  // The result must be a view into `text` itself; equal bytes stored elsewhere would not pass.
  Check(trimmed.data() >= text.data() && trimmed.data() + trimmed.size() <= text.data() + text.size());
  Check(gotext::ToUpperText(text).size() <= text.size() * 2 + 4);
  (void)gotext::ParseInt(text, 0, 64);
  (void)gotext::ParseUint(text, 16, 32);
  (void)gotext::ParseFloat(text, 64);
  (void)gotext::ParseFloat(text, 32);
  return 0;
}

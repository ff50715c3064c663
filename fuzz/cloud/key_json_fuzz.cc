// Any bytes read as a service-account key give a key or one reason, never a
// crash; text that is not JSON is never taken for a key.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cloud/json_syntax.h"
#include "cloud/service_account_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const zorvan::Status syntax = zorvan::cloud::CheckJSONSyntax(text);
  const auto key = zorvan::cloud::parseServiceAccount(text);
  const auto token = zorvan::cloud::buildTokenConfig(text, "scope", "https://token.example/");
  if (!syntax.ok() && (key.ok() || token.ok())) __builtin_trap();
  if (token.ok() && !key.ok()) __builtin_trap();
  return 0;
}

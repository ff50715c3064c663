#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace zorvan::render {

// Template functions that check a setting before a manifest carries it.

// The decoded key, Base64-encoded twice, when it holds 16, 24 or 32 bytes
// after trimming; name labels the key in messages (the key never appears).
Result<std::string> validateEncryptionKey(std::string_view key, std::string_view name);

// Empty text when the TLS bounds are consistent.
Result<std::string> validateTLSProtocols(std::string_view min, std::string_view max);

Result<std::string> istioTLSProtocolVersion(std::string_view version);

Result<std::string> validateInstanceID(std::string_view id);

Result<std::string> validateVersion(std::string_view label);

}  // namespace zorvan::render

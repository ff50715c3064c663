#pragma once

// How a YAML scalar is understood when it is decoded into a typed field: its
// tag and value under the YAML 1.2 core schema, with the integer forms, the
// timestamp forms and the tag checks that users' files rely on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::config::yaml {

inline constexpr std::string_view kNullTag = "!!null";
inline constexpr std::string_view kBoolTag = "!!bool";
inline constexpr std::string_view kStrTag = "!!str";
inline constexpr std::string_view kIntTag = "!!int";
inline constexpr std::string_view kFloatTag = "!!float";
inline constexpr std::string_view kTimestampTag = "!!timestamp";
inline constexpr std::string_view kSeqTag = "!!seq";
inline constexpr std::string_view kMapTag = "!!map";
inline constexpr std::string_view kBinaryTag = "!!binary";
inline constexpr std::string_view kMergeTag = "!!merge";

// "tag:yaml.org,2002:int" -> "!!int"; other tags unchanged.
std::string ShortTag(std::string_view tag);

enum class ScalarType : unsigned char { kNull, kBool, kInt, kUint, kFloat, kString, kTimestamp };

struct Resolved {
  std::string tag;  // short form
  ScalarType type = ScalarType::kString;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsigned_integer = 0;
  double floating = 0;
};

// Resolves a plain (or explicitly tagged) scalar. `tag` is the short explicit
// tag or empty. A value that its explicit tag cannot hold yields an error
// message ("cannot decode !!str `abc` as a !!int").
struct Resolution {
  Resolved value;
  std::optional<std::string> error;
};
Resolution Resolve(std::string_view tag, std::string_view text);

}  // namespace zorvan::config::yaml

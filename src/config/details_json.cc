#include "config/details_json.h"

#include <cstdint>
#include <vector>

namespace zorvan::config {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at text[i], or 0.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  size_t length;
  uint32_t rune;
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, rune = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, rune = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, rune = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    rune = (rune << 6) | (byte(i + k) & 0x3F);
  }
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return 0;
  return length;
}

void AppendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHex[(code >> 12) & 0xF];
  out += kHex[(code >> 8) & 0xF];
  out += kHex[(code >> 4) & 0xF];
  out += kHex[code & 0xF];
}

bool IsEmpty(const FieldDescription& field, const void* object) {
  switch (field.kind) {
    case Kind::kText: return field.Of<std::string>(object)->empty();
    case Kind::kInteger: return *field.Of<int64_t>(object) == 0;
    case Kind::kInt32: return *field.Of<int32_t>(object) == 0;
    case Kind::kBool: return !*field.Of<bool>(object);
    case Kind::kTextList: return field.Of<std::vector<std::string>>(object)->empty();
    default: return true;  // not written
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&': AppendUnicodeEscape(out, c); break;
        default:
          if (c < 0x20) {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    std::string_view sequence = text.substr(i, length);
    if (sequence == "\u2028") {
      out += "\\u2028";
    } else if (sequence == "\u2029") {
      out += "\\u2029";
    } else {
      out += sequence;
    }
    i += length;
  }
  out += '"';
}

void AppendRecordJson(std::string& out, const RecordDescription& record, const void* object) {
  out += '{';
  bool first = true;
  for (const FieldDescription& field : record.fields) {
    if (IsEmpty(field, object)) continue;
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, field.yaml_key);
    out += ':';
    switch (field.kind) {
      case Kind::kText: AppendJsonString(out, *field.Of<std::string>(object)); break;
      case Kind::kInteger: out += std::to_string(*field.Of<int64_t>(object)); break;
      case Kind::kInt32: out += std::to_string(*field.Of<int32_t>(object)); break;
      case Kind::kBool: out += "true"; break;
      case Kind::kTextList: {
        out += '[';
        bool first_entry = true;
        for (const std::string& entry : *field.Of<std::vector<std::string>>(object)) {
          if (!first_entry) out += ',';
          first_entry = false;
          AppendJsonString(out, entry);
        }
        out += ']';
        break;
      }
      default: break;
    }
  }
  out += '}';
}

void AppendJson(std::string& out, const LoggingDetails& details) {
  AppendRecordJson(out, *FindDescription("LoggingDetails"), &details);
}

void AppendJson(std::string& out, const TCPDumpDetails& details) {
  AppendRecordJson(out, *FindDescription("TCPDumpDetails"), &details);
}

void AppendJson(std::string& out, const ThreadDumpDetails& details) {
  AppendRecordJson(out, *FindDescription("ThreadDumpDetails"), &details);
}

}  // namespace zorvan::config

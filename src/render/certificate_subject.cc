#include "render/certificate_subject.h"

#include "gotext/utf8.h"

namespace zorvan::render {
namespace {

// PrintableString's characters; other names are written as UTF8String.
bool IsPrintableString(std::string_view text) {
  for (char c : text) {
    const bool printable = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view(" '()+,-./:=?").find(c) != std::string_view::npos;
    if (!printable) return false;
  }
  return true;
}

}  // namespace

Result<NamePtr> CommonNameOnly(const cloud::CryptoLibrary& crypto, std::string_view common_name) {
  NamePtr name(crypto.X509_NAME_new());
  if (!name) return Error(cloud::TakeCryptoFailure(crypto, "unknown error"));
  // An empty common name leaves the name without any attribute.
  if (common_name.empty()) return name;
  const bool printable = IsPrintableString(common_name);
  // A UTF8String holding other bytes would make a certificate that strict
  // readers refuse to parse.
  if (!printable && !gotext::IsValidUtf8(common_name)) return Error("asn1: string not valid UTF-8");
  const int type = printable ? V_ASN1_PRINTABLESTRING : V_ASN1_UTF8STRING;
  if (crypto.X509_NAME_add_entry_by_NID(name.get(), NID_commonName, type,
                                        reinterpret_cast<const unsigned char*>(common_name.data()),
                                        static_cast<int>(common_name.size()), -1, 0) != 1) {
    return Error(cloud::TakeCryptoFailure(crypto, "unknown error"));
  }
  return name;
}

}  // namespace zorvan::render

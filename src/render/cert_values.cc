/*
 * Lets templates read key material by field name. Each record type maps a field index to a name
 * and a value, reading the object through an untyped pointer, and the functions at the end pair a
 * shared object with the type that matches it.
 */
#include "render/cert_values.h"

#include <array>

namespace zorvan::render {
namespace {

using text_template::FieldInfo;
using text_template::Value;

class SSLInfoType final : public text_template::RecordType {
 public:
  std::string_view TypeName() const override { return "tls.SSLInfo"; }
  size_t FieldCount() const override { return 2; }
  FieldInfo FieldAt(size_t index) const override { return {index == 0 ? "Key" : "Cert", false}; }
  Value Get(const void* object, size_t index) const override {
    const auto* info = static_cast<const SSLInfo*>(object);
    return Value::String(index == 0 ? info->Key : info->Cert);
  }
};

const SSLInfoType kSSLInfoType;

class CAAndCertInfoType final : public text_template::RecordType {
 public:
  std::string_view TypeName() const override { return "tls.CAAndCertInfo"; }
  size_t FieldCount() const override { return kFields.size(); }
  FieldInfo FieldAt(size_t index) const override { return {kFields[index], false}; }
  Value Get(const void* object, size_t index) const override {
    const auto* info = static_cast<const CAAndCertInfo*>(object);
    switch (index) {
      case 0: return Value::String(info->Key);
      case 1: return Value::String(info->Cert);
      // The nested record is a pointer into info, not an object of its own, so the outer record
      // has to outlive its use.
      default: return Value::Record(&kSSLInfoType, &info->SSLInfo);
    }
  }

 private:
  // The order must match the cases in Get: index 1 is named "Cert" here and read from info->Cert
  // there.
  static constexpr std::array<std::string_view, 3> kFields = {"Key", "Cert", "SSLInfo"};
};

const CAAndCertInfoType kCAAndCertInfoType;

}  // namespace

text_template::Value SSLInfoValue(std::shared_ptr<const SSLInfo> info) {
  return Value::OwnedRecord(&kSSLInfoType, std::move(info));
}

text_template::Value CAAndCertInfoValue(std::shared_ptr<const CAAndCertInfo> info) {
  return Value::OwnedRecord(&kCAAndCertInfoType, std::move(info));
}

}  // namespace zorvan::render

#pragma once

// Hand-made records for the engine's tests, benchmark and fuzzer, exposed
// the way an adapter exposes real records: one descriptor per record type,
// fields resolved by name and read by index without copying.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "template/function.h"
#include "template/value.h"

namespace text_template::testing {

struct Image {
  std::string url;
  std::string tag;
};

struct Component {
  std::string name;
  int64_t replica_count = 0;
  Image image;
  std::map<std::string, std::string> env_vars;
};

struct Env {
  std::string name;
  std::optional<int64_t> poll;
  std::optional<bool> flag;
  std::string mode;  // a TLSMode
  std::optional<Image> proxy;
};

struct Config {
  Component component;  // embedded
  std::string org;
  int32_t i32 = 0;
  int64_t i64 = 0;
  double f = 0;
  bool b = false;
  std::vector<Env> envs;
  std::vector<std::string> list;
  std::map<std::string, std::string> m;
  std::optional<bool> opt;
  std::optional<Image> no_img;
  std::optional<Image> img;
};

// A small table-driven descriptor: names plus a reader per field.
template <typename T>
class TableRecordType final : public RecordType {
 public:
  struct Field {
    std::string_view name;
    bool embedded;
    Value (*get)(const T&);
  };
  TableRecordType(std::string_view name, std::vector<Field> fields)
      : name_(name), fields_(std::move(fields)) {}
  std::string_view TypeName() const override { return name_; }
  size_t FieldCount() const override { return fields_.size(); }
  FieldInfo FieldAt(size_t i) const override { return {fields_[i].name, fields_[i].embedded}; }
  Value Get(const void* object, size_t i) const override {
    return fields_[i].get(*static_cast<const T*>(object));
  }

 private:
  std::string_view name_;
  std::vector<Field> fields_;
};

const TableRecordType<Image>& ImageType();
const TableRecordType<Component>& ComponentType();
const TableRecordType<Env>& EnvType();
const TableRecordType<Config>& ConfigType();
const NamedStringType& TLSModeType();

// The record the Go reference data uses in these tests.
Config SampleConfig(size_t environments = 2);

// Functions like the project's: add, up, fail, p2b, anyf, i64, mkmap, setm.
FuncMap SampleFuncs();

}  // namespace text_template::testing

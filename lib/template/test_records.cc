/*
 * Describes nested C++ structs to the template engine and builds sample data and functions to run
 * templates against. Text, record, list and map values point into the record they were read from,
 * so that record must outlive them. Types are compared by descriptor address, and the one static
 * instance in each accessor keeps that address the same between calls.
 */
#include "template/test_records.h"

#include <memory>

namespace text_template::testing {

// Readers are plain function pointers, so the lambdas in these tables can't capture anything.
template <typename T>
using F = typename TableRecordType<T>::Field;

const TableRecordType<Image>& ImageType() {
  static const TableRecordType<Image> type(
      "main.Image", {F<Image>{"URL", false, [](const Image& i) { return Value::String(i.url); }},
                     F<Image>{"Tag", false, [](const Image& i) { return Value::String(i.tag); }}});
  return type;
}

const TableRecordType<Component>& ComponentType() {
  static const TableRecordType<Component> type(
      "main.Component",
      {F<Component>{"Name", false, [](const Component& c) { return Value::String(c.name); }},
       F<Component>{"ReplicaCount", false, [](const Component& c) { return Value::Int(c.replica_count); }},
       F<Component>{"Image", false, [](const Component& c) { return Value::Record(&ImageType(), &c.image); }},
       F<Component>{"EnvVars", false,
                    [](const Component& c) { return Value::Map(StringMapType(), &c.env_vars); }}});
  return type;
}

const NamedStringType& TLSModeType() {
  static const NamedStringType type("main.TLSMode");
  return type;
}

namespace {

Value OptionalImage(const std::optional<Image>& image) {
  // Absent keeps the kind and descriptor, so a missing image still has the type *main.Image, like
  // a present one.
  if (!image) return Value::Absent(Kind::kRecord, &ImageType());
  // The pointer goes into the optional's own storage, which is why image comes in by reference;
  // with a by-value parameter it would dangle.
  return Value::Optional(Value::Record(&ImageType(), &*image));
}

const VectorListType<Env>& EnvListType() {
  static const VectorListType<Env> type("[]main.Env",
                                        [](const Env& e) { return Value::Record(&EnvType(), &e); });
  return type;
}

}  // namespace

const TableRecordType<Env>& EnvType() {
  static const TableRecordType<Env> type(
      "main.Env", {F<Env>{"Name", false, [](const Env& e) { return Value::String(e.name); }},
                   F<Env>{"Poll", false,
                          [](const Env& e) {
                            // Both branches are pointers to int: 7 gives an optional holding 7,
                            // nullopt an absent one, and TypeString prints *int for either.
                            return e.poll ? Value::Optional(Value::Int(*e.poll)) : Value::Absent(Kind::kInt);
                          }},
                   F<Env>{"Flag", false,
                          [](const Env& e) {
                            // A present false counts as true in IsTrue, which tests an optional
                            // for presence and not for its target.
                            return e.flag ? Value::Optional(Value::Bool(*e.flag))
                                          : Value::Absent(Kind::kBool);
                          }},
                   F<Env>{"Mode", false, [](const Env& e) { return Value::String(e.mode, &TLSModeType()); }},
                   F<Env>{"Proxy", false, [](const Env& e) { return OptionalImage(e.proxy); }}});
  return type;
}

// Component is marked embedded, so a template can reach its fields, such as ReplicaCount, directly
// on the Config as well as through Component.
const TableRecordType<Config>& ConfigType() {
  static const TableRecordType<Config> type(
      "main.Config",
      {F<Config>{"Component", true,
                 [](const Config& c) { return Value::Record(&ComponentType(), &c.component); }},
       F<Config>{"Org", false, [](const Config& c) { return Value::String(c.org); }},
       F<Config>{"I32", false, [](const Config& c) { return Value::Int32(c.i32); }},
       F<Config>{"I64", false, [](const Config& c) { return Value::Int64(c.i64); }},
       F<Config>{"F", false, [](const Config& c) { return Value::Float64(c.f); }},
       F<Config>{"B", false, [](const Config& c) { return Value::Bool(c.b); }},
       F<Config>{"Envs", false, [](const Config& c) { return Value::List(&EnvListType(), &c.envs); }},
       F<Config>{"List", false, [](const Config& c) { return Value::List(StringListType(), &c.list); }},
       F<Config>{"M", false, [](const Config& c) { return Value::Map(StringMapType(), &c.m); }},
       F<Config>{"Opt", false,
                 [](const Config& c) {
                   return c.opt ? Value::Optional(Value::Bool(*c.opt)) : Value::Absent(Kind::kBool);
                 }},
       F<Config>{"NoImg", false, [](const Config& c) { return OptionalImage(c.no_img); }},
       F<Config>{"Img", false, [](const Config& c) { return OptionalImage(c.img); }}});
  return type;
}

// The first two environments are added whatever the argument, so 0 and 1 also give two. With 4 the
// loop adds env2 (poll 2, flag true) and env3 (poll 3, flag false).
Config SampleConfig(size_t environments) {
  Config c;
  c.component = Component{"comp", 3, Image{"u", "t"}, {{"b", "2"}, {"a", "1"}}};
  c.org = "acme";
  c.i32 = -5;
  // The type is widened before the shift because the result, 1099511627776, does not fit in 32
  // bits.
  c.i64 = int64_t{1} << 40;
  c.f = 2.5;
  c.b = true;
  c.envs.push_back(Env{"dev", 7, false, "SIMPLE", Image{"pu", "pt"}});
  c.envs.push_back(Env{"test", std::nullopt, true, "", std::nullopt});
  for (size_t i = 2; i < environments; ++i) {
    c.envs.push_back(
        Env{"env" + std::to_string(i), static_cast<int64_t>(i), i % 2 == 0, "MUTUAL", std::nullopt});
  }
  c.list = {"x", "y"};
  c.m = {{"k", "v"}, {"a", "b"}};
  c.opt = false;
  c.img = Image{"iu", "it"};
  return c;
}

FuncMap SampleFuncs() {
  FuncMap funcs;
  funcs.Add("add", MakeFunction([](GoInt a, GoInt b) { return GoInt{a.value + b.value}; }));
  funcs.Add("up", MakeFunction([](std::string_view s) {
              std::string out(s);
              // Only ASCII letters change; bytes of multi-byte UTF-8 characters fall outside a to
              // z and pass through.
              for (char& c : out)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
              return out;
            }));
  // The return type is spelled out because the sole return statement would otherwise make the
  // lambda return Error.
  funcs.Add("fail", MakeFunction([](std::string_view s) -> Result<std::string> {
              return Error("boom " + std::string(s));
            }));
  funcs.Add("p2b", MakeFunction([](const bool* b) { return b != nullptr && *b; }));
  funcs.Add("i64", MakeFunction([](int64_t v) { return v; }));
  // Each call makes a fresh map that the value co-owns, so the map survives the lambda and setm
  // can fill it.
  funcs.Add("mkmap", MakeFunction([]() {
              return Value::OwnedMap(BoolMapType(), std::make_shared<std::map<std::string, bool>>());
            }));
  funcs.Add("setm", Function({ParamType::Of(Kind::kMap, BoolMapType()), ParamType::Of(Kind::kString)}, false,
                             [](std::span<const Value> args) -> Result<Value> {
                               if (args[0].object() == nullptr)
                                 return Error("assignment to entry in nil map");
                               // The cast relies on the argument matching the BoolMapType
                               // parameter above. Copies of a Value share the map's address, so
                               // the new entry shows through all of them.
                               auto* m = static_cast<std::map<std::string, bool>*>(
                                   const_cast<void*>(args[0].object()));
                               (*m)[std::string(args[1].as_string())] = true;
                               return Value::Bool(true);
                             }));
  return funcs;
}

}  // namespace text_template::testing

/*
 * Assembles the table of functions that templates may call, wrapping plain C++ operations in the
 * engine's function type. MakeFunction adapts a callable by its parameter types, while functions
 * that take records, maps or nothing are built from explicit parameter lists and read their
 * arguments by index. An operation's failure is turned into the engine's own error, which carries
 * the message alone. The functions that consult the cluster hold a copy of the access settings, so
 * the ClusterReads object behind the pointer must outlive the table.
 */
#include "render/function_table.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cloud/service_account_loaders.h"
#include "config/record_description.h"
#include "log/logger.h"
#include "render/cert_values.h"
#include "render/config_values.h"
#include "render/diagnostic_config.h"
#include "render/encoded_names.h"
#include "render/general_functions.h"
#include "render/kept_certificate.h"
#include "render/proxy_url.h"
#include "render/self_signed_cert.h"
#include "render/validators.h"

namespace zorvan::render {
namespace {

using text_template::Function;
using text_template::GoInt;
using text_template::Kind;
using text_template::MakeFunction;
using text_template::ParamType;
using text_template::Value;
using BoolMap = std::map<std::string, bool>;

// Moves the value across on success; on failure only the message of the error is carried over.
template <typename T>
text_template::Result<T> ForEngine(Result<T> result) {
  if (!result) return text_template::Error(result.error().message());
  return std::move(result).value();
}

// With optional set, the function that uses the parameter has to deal with a missing record
// itself, as CassandraServiceMinIndexFunction does.
ParamType ConfigParam(bool optional) {
  return ParamType::Of(Kind::kRecord, ConfigRecordType(config::ConfigDescription()), optional);
}

// The value must hold a present configuration record. The cast from an untyped address cannot
// verify that, so the functions calling this declare the argument with ConfigParam.
const config::Config& ConfigArgument(const Value& value) {
  return *static_cast<const config::Config*>(value.object());
}

// The Go type of a value, for argument errors.
std::string TypeNameOf(const Value& value) {
  // The star marks an optional value the way Go writes a pointer, so an optional integer reads
  // "*int". A value that has an engine type is called by that type's name, whatever its kind.
  std::string name = value.is_optional() ? "*" : "";
  if (value.type() != nullptr) return name + std::string(value.type()->TypeName());
  switch (value.kind()) {
    case Kind::kInvalid: return "<invalid>";
    case Kind::kNil: return "nil";
    case Kind::kBool: return name + "bool";
    case Kind::kInt: return name + "int";
    case Kind::kInt32: return name + "int32";
    case Kind::kInt64: return name + "int64";
    case Kind::kUint8: return name + "uint8";
    case Kind::kFloat64: return name + "float64";
    case Kind::kComplex128: return name + "complex128";
    case Kind::kString: return name + "string";
    default: return name + "value";
  }
}

// A plain boolean given to pointerToBool, for example, reads "wrong type for value; expected
// *bool; got bool".
text_template::Error WrongType(std::string_view expected, const Value& value) {
  return text_template::Error("wrong type for value; expected " + std::string(expected) + "; got " +
                              TypeNameOf(value));
}

// Go's int only: int32 settings, int64 settings and bytes are refused as the
// reference refuses them; an optional int adds its value.
Function AddFunction() {
  return MakeFunction([](GoInt a, GoInt b) { return GoInt{add(a.value, b.value)}; });
}

// Only an optional boolean or nil: a plain boolean needs no conversion and
// is most likely a template mistake.
Function PointerToBoolFunction() {
  // Declared with Any so that the body sees the value as it was passed and can tell nil, an
  // optional and a plain boolean apart.
  return Function({ParamType::Any()}, false, [](std::span<const Value> args) -> text_template::Result<Value> {
    const Value& value = args[0];
    if (value.kind() == Kind::kNil) return Value::Bool(false);
    if (value.kind() != Kind::kBool || !value.is_optional()) return WrongType("*bool", value);
    // Absence is tested first, so as_bool is read only from a value that is there. A missing
    // boolean counts as false.
    return Value::Bool(!value.is_absent() && value.as_bool());
  });
}

// The path must be a plain text: a missing setting (no value, nil, optional
// or named text, number) gets a message naming the setting.
text_template::Result<std::string> LoadFileFunction(std::string_view name, const Value& path) {
  // Taking the path as a Value leaves the type check to this function, which can then name the
  // setting in its message. The name serves that message only and has no part in loading.
  const bool plain_text = path.kind() == Kind::kString && !path.is_optional() && path.type() == nullptr;
  if (!plain_text) return text_template::Error(MissingFilePathError(name).message());
  return ForEngine(loadFile(std::string(path.as_string())));
}

// Functions without parameters are built directly: they ignore their
// (always empty) argument list.
Function NoArgumentFunction(std::function<text_template::Result<Value>()> call) {
  // The callable is moved into the closure, so the function owns it for as long as it exists.
  return Function({}, false, [call = std::move(call)](std::span<const Value>) { return call(); });
}

// The map is created inside the call, so each call gives a new, empty one. Shared ownership keeps
// it alive while some value still holds it.
Function MakeBoolMapFunction() {
  return NoArgumentFunction([]() -> text_template::Result<Value> {
    return Value::OwnedMap(text_template::BoolMapType(), std::make_shared<BoolMap>());
  });
}

Function AddBoolMapEntryFunction() {
  return Function({ParamType::Of(Kind::kMap, text_template::BoolMapType()), ParamType::Of(Kind::kString)},
                  false, [](std::span<const Value> args) -> text_template::Result<Value> {
                    // Without an object, or with an absent value, there is no map to write to; the
                    // call then fails with the text that Go uses for a nil map.
                    if (args[0].object() == nullptr || args[0].is_absent()) {
                      return text_template::Error("assignment to entry in nil map");
                    }
                    // Maps made by makeBoolMap are shared by every holder.
                    auto* map = static_cast<BoolMap*>(const_cast<void*>(args[0].object()));
                    (*map)[std::string(args[1].as_string())] = true;
                    // The useful effect is the changed map; true is returned because the call has
                    // to produce a value. Adding a key a second time just sets it to true again
                    // and is no error.
                    return Value::Bool(true);
                  });
}

Function CassandraServiceMinIndexFunction() {
  return Function(
      {ConfigParam(true)}, false, [](std::span<const Value> args) -> text_template::Result<Value> {
        // A missing record yields 0 instead of an error. The tests cover a value of another kind,
        // such as nil, an absent optional and a null address, so ConfigArgument below sees a real
        // record.
        const Value& record = args[0];
        if (record.kind() != Kind::kRecord || record.is_absent() || record.object() == nullptr)
          return Value::Int(0);
        return Value::Int(CassandraServiceMinIndex(ConfigArgument(record).Cassandra.ReplicaCount));
      });
}

// Fits an operation that takes the configuration and returns a Result<std::string>, such as
// getHTTPProxyURL. The text is made during the call, so it is moved into a value that owns it.
template <typename Operation>
Function ConfigTextFunction(Operation operation) {
  return Function({ConfigParam(false)}, false,
                  [operation](std::span<const Value> args) -> text_template::Result<Value> {
                    Result<std::string> text = operation(ConfigArgument(args[0]));
                    if (!text) return text_template::Error(text.error().message());
                    return Value::OwnedString(std::move(*text));
                  });
}

// The result is moved into a shared object that is handed to the value, so its fields can be read
// after this call. Nothing is remembered between calls: a template that needs a certificate and
// its key to match must take both from one result.
text_template::Result<Value> SelfSignedCertFunction() {
  Result<SSLInfo> info = NewSelfSignedCert();
  if (!info) return text_template::Error(info.error().message());
  return SSLInfoValue(std::make_shared<const SSLInfo>(std::move(*info)));
}

// Works like SelfSignedCertFunction, but the result also holds the authority and the caller picks
// the common name.
text_template::Result<Value> SelfSignedCAAndCertFunction(std::string_view common_name) {
  Result<CAAndCertInfo> info = NewSelfSignedCAAndCert(common_name);
  if (!info) return text_template::Error(info.error().message());
  return CAAndCertInfoValue(std::make_shared<const CAAndCertInfo>(std::move(*info)));
}

// The secret's data when its material may be kept; none when new material
// is to be made. A secret that cannot be read fails the call: it is never
// taken for one that is not there.
Result<std::optional<SecretData>> SecretToKeep(const ClusterAccess& access, std::string_view namespaceName,
                                               std::string_view name) {
  // Without a cluster, or with keeping switched off, the secret is not even asked for, so an
  // unreachable cluster cannot fail the call in that case.
  if (access.cluster == nullptr || !access.keepCertificates) return std::optional<SecretData>();
  Result<std::optional<SecretData>> secret = access.cluster->GetSecret(namespaceName, name);
  if (!secret) {
    // The text is put in front of the original reason, as in "unable to read secret
    // NAMESPACE/NAME: REASON".
    return secret.error().Wrap("unable to read secret " + std::string(namespaceName) + "/" +
                               std::string(name) + ": ");
  }
  // Success with an empty optional means that the cluster has no such secret. That is an ordinary
  // outcome, so it is only logged, and the caller goes on to make new material.
  if (!*secret) log::Debug("secret ", namespaceName, "/", name, " not found: making a new certificate");
  return secret;
}

// Material kept from the secret, or made new when it offers none.
template <typename Info, typename Keep, typename Make>
text_template::Result<Value> KeptOrNew(const ClusterAccess& access, std::string_view namespaceName,
                                       std::string_view name, Keep keep, Make make,
                                       Value (*asValue)(std::shared_ptr<const Info>)) {
  // A failed read ends the call, an empty result leads straight to make(), and data goes to
  // keep(). keep() in turn may fail, return material, or decline and give a reason.
  Result<std::optional<SecretData>> secret = SecretToKeep(access, namespaceName, name);
  if (!secret) return text_template::Error(secret.error().message());
  if (*secret) {
    Result<KeptMaterial<Info>> kept = keep(**secret);
    // A failure of keep() is passed on and does not lead to new material; only a result without
    // info does that.
    if (!kept) return text_template::Error(kept.error().message());
    if (kept->info) {
      log::Debug("keeping the certificate of secret ", namespaceName, "/", name);
      return asValue(std::make_shared<const Info>(std::move(*kept->info)));
    }
    // Reached when keep() declined; its reason goes to the log, since the template gets the new
    // certificate without any sign of the change.
    log::Debug("making a new certificate for secret ", namespaceName, "/", name, ": ", kept->reason);
  }
  // Both ways to new material meet here: no secret data at all, or data that keep() declined.
  Result<Info> made = make();
  if (!made) return text_template::Error(made.error().message());
  return asValue(std::make_shared<const Info>(std::move(*made)));
}

// The clock is read when a template calls the function and not when the table is built, so a table
// in use for a long time still judges the kept certificate by the current time.
Function KeepSelfSignedCertFunction(const ClusterAccess& access) {
  return MakeFunction([access](std::string_view namespaceName, std::string_view name) {
    return KeptOrNew<SSLInfo>(
        access, namespaceName, name,
        [](const SecretData& secret) { return KeptSelfSignedCert(secret, std::time(nullptr)); },
        NewSelfSignedCert, SSLInfoValue);
  });
}

// The common name goes both to the check of the kept material and to the making of new material,
// so both are held to the same name. The inner closures capture by reference, which is valid
// because KeptOrNew calls them before it returns.
Function KeepSelfSignedCAAndCertFunction(const ClusterAccess& access) {
  return MakeFunction(
      [access](std::string_view namespaceName, std::string_view name, std::string_view common_name) {
        return KeptOrNew<CAAndCertInfo>(
            access, namespaceName, name,
            [&](const SecretData& secret) {
              return KeptSelfSignedCAAndCert(secret, common_name, std::time(nullptr));
            },
            [&] { return NewSelfSignedCAAndCert(common_name); }, CAAndCertInfoValue);
      });
}

}  // namespace

// The names are the ones that templates write, so renaming an entry, or changing the order of its
// parameters, breaks each template that calls it.
text_template::FuncMap BuildFunctionTable(const ClusterAccess& access) {
  text_template::FuncMap table;
  table.Add("add", AddFunction());
  table.Add("makeBoolMap", MakeBoolMapFunction());
  table.Add("addBoolMapEntry", AddBoolMapEntryFunction());
  table.Add("base64EncodeString",
            MakeFunction([](std::string_view text) { return base64EncodeString(text); }));
  table.Add("pointerToBool", PointerToBoolFunction());
  table.Add("loadFile", MakeFunction(LoadFileFunction));
  // The path is declared as a text here, so a value of the wrong type is refused by the engine's
  // argument check, unlike in loadFile, which reports it with the name of the setting.
  table.Add("loadFileForSecret", MakeFunction([](std::string_view path) {
              return ForEngine(loadFileForSecret(std::string(path)));
            }));
  // The two generate functions make new material at each call and never look at the cluster. The
  // two keep functions may return what a secret holds, which is why they are given the access
  // settings.
  table.Add("generateSelfSignedCAAndCert", MakeFunction(SelfSignedCAAndCertFunction));
  table.Add("generateSelfSignedCert", NoArgumentFunction(SelfSignedCertFunction));
  table.Add("keepSelfSignedCAAndCert", KeepSelfSignedCAAndCertFunction(access));
  table.Add("keepSelfSignedCert", KeepSelfSignedCertFunction(access));
  table.Add("hyphenToUnderscoreUpper",
            MakeFunction([](std::string_view text) { return hyphenToUnderscoreUpper(text); }));
  table.Add("getCassandraServiceMinIndex", CassandraServiceMinIndexFunction());
  table.Add("toLower", MakeFunction([](std::string_view text) { return toLower(text); }));
  table.Add("toUpper", MakeFunction([](std::string_view text) { return toUpper(text); }));
  table.Add("validateEncryptionKey", MakeFunction([](std::string_view key, std::string_view name) {
              return ForEngine(validateEncryptionKey(key, name));
            }));
  // The order of these parameters is the order in which templates pass their arguments. Nearly all
  // are texts, so two of them swapped here or in the inner call would still compile.
  table.Add("loadSynchronizerServiceAccount",
            MakeFunction([](std::string_view project, std::string_view contract_provider,
                            std::string_view org, std::string_view env, std::string_view key, bool strict) {
              return ForEngine(
                  cloud::loadSynchronizerServiceAccount(project, contract_provider, org, env, key, strict));
            }));
  table.Add("loadMetricsServiceAccount",
            MakeFunction([](std::string_view project, std::string_view key, bool strict) {
              return ForEngine(cloud::loadMetricsServiceAccount(project, key, strict));
            }));
  table.Add("loadLoggerServiceAccount",
            MakeFunction([](std::string_view project, std::string_view key, bool strict) {
              return ForEngine(cloud::loadLoggerServiceAccount(project, key, strict));
            }));
  table.Add(
      "loadRIDUServiceAccount",
      MakeFunction([](std::string_view project, std::string_view contract_provider, std::string_view org,
                      std::string_view env, std::string_view key, bool strict) {
        return ForEngine(cloud::loadRIDUServiceAccount(project, contract_provider, org, env, key, strict));
      }));
  // The organization's variant of the entry above: there is no environment, so templates pass five
  // arguments instead of six.
  table.Add("loadOrgScopedRIDUServiceAccount",
            MakeFunction([](std::string_view project, std::string_view contract_provider,
                            std::string_view org, std::string_view key, bool strict) {
              return ForEngine(
                  cloud::loadOrgScopedRIDUServiceAccount(project, contract_provider, org, key, strict));
            }));
  // Takes the key alone; there is neither a project nor a strict flag to pass.
  table.Add("loadCassandraServiceAccount", MakeFunction([](std::string_view key) {
              return ForEngine(cloud::loadCassandraServiceAccount(key));
            }));
  table.Add("loadServiceAccount", MakeFunction([](std::string_view display_name, std::string_view key) {
              return ForEngine(cloud::loadServiceAccount(display_name, key));
            }));
  table.Add("loadConnectAgentServiceAccount",
            MakeFunction([](std::string_view project, std::string_view key, bool strict) {
              return ForEngine(cloud::loadConnectAgentServiceAccount(project, key, strict));
            }));
  table.Add("loadWatcherServiceAccount",
            MakeFunction([](std::string_view project, std::string_view key, bool strict) {
              return ForEngine(cloud::loadWatcherServiceAccount(project, key, strict));
            }));
  table.Add("loadDiagnosticServiceAccount",
            MakeFunction([](std::string_view project, std::string_view key, bool strict) {
              return ForEngine(cloud::loadDiagnosticServiceAccount(project, key, strict));
            }));
  table.Add("normalizeHostAlias",
            MakeFunction([](std::string_view text) { return normalizeHostAlias(text); }));
  table.Add("getHTTPProxyURL", ConfigTextFunction(getHTTPProxyURL));
  // The position is wrapped as GoInt, the type that add takes, so a template can compute with it.
  table.Add("indexOf", MakeFunction([](std::string_view text, std::string_view needle) {
              return GoInt{indexOf(text, needle)};
            }));
  table.Add("validateTLSProtocols", MakeFunction([](std::string_view min, std::string_view max) {
              return ForEngine(validateTLSProtocols(min, max));
            }));
  table.Add("istioTLSProtocolVersion", MakeFunction([](std::string_view version) {
              return ForEngine(istioTLSProtocolVersion(version));
            }));
  // This entry and the next compute the name, hash included, at each call. The functions of
  // encoded_name_memo.h give the same names from a table.
  table.Add("OrgScopeEncodedName",
            MakeFunction([](std::string_view org) { return OrgScopeEncodedName(org); }));
  table.Add("EnvScopeEncodedName", MakeFunction([](std::string_view org, std::string_view env) {
              return EnvScopeEncodedName(org, env);
            }));
  table.Add("validateInstanceID",
            MakeFunction([](std::string_view id) { return ForEngine(validateInstanceID(id)); }));
  table.Add("validateVersion",
            MakeFunction([](std::string_view label) { return ForEngine(validateVersion(label)); }));
  table.Add("getDiagnosticConfig", ConfigTextFunction(getDiagnosticConfig));
  // Without a cluster the call fails instead of answering false, so a template cannot take "not
  // known" for "not installed". A failed question is passed on as an error for the same reason.
  // keepCertificates has no influence here.
  table.Add("OrlanInstalled", NoArgumentFunction([access]() -> text_template::Result<Value> {
              if (access.cluster == nullptr)
                return text_template::Error("no cluster is asked when rendering");
              Result<bool> installed = access.cluster->OrlanInstalled();
              if (!installed) return text_template::Error(installed.error().message());
              return Value::Bool(*installed);
            }));
  return table;
}

}  // namespace zorvan::render

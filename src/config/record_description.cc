/*
 * Turns the C++ record types of the overrides into static tables that generic code can walk
 * without knowing those types. One macro list names the record types; it is expanded to declare a
 * description per type, later to define it, and last to collect the addresses for lookup by name.
 * In between, each field table pairs a member with its YAML key, while templates work out the
 * kind, the nested record and the accessor from the member's own type. A walk starts at
 * ConfigDescription() or FindDescription(), follows `record` pointers downwards and calls `member`
 * with a pointer to the owning object at each step. The tables hold only constants and function
 * pointers, so they share no mutable state.
 */
#include "config/record_description.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "config/config.h"

namespace zorvan::config {
namespace {

// The list is expanded three times below: for DECLARE, DEFINE and ADDRESS. A new record type needs
// an entry here and a table named k plus the type name. If a field nests a type that is not
// listed, the code still compiles, but the description it points to has no definition and linking
// fails.
#define RECORD_TYPES(X)   \
  X(OrganizationDefaults) \
  X(EnvironmentDefaults)  \
  X(Defaults)             \
  X(K8sCluster)           \
  X(Cumora)               \
  X(NodeSelector)         \
  X(Toleration)           \
  X(HTTPProxy)            \
  X(LocalObjectReference) \
  X(Virtualhost)          \
  X(ServiceAccountPaths)  \
  X(EncryptionSecret)     \
  X(Environment)          \
  X(Image)                \
  X(Resource)             \
  X(Resources)            \
  X(Probe)                \
  X(Storage)              \
  X(Component)            \
  X(ZorvanOperatorArgs)   \
  X(ZorvanOperator)       \
  X(ConnectAgent)         \
  X(Prometheus)           \
  X(Lumetra)              \
  X(Metrics)              \
  X(HPAScalingPolicy)     \
  X(HPAScalingRules)      \
  X(HPABehavior)          \
  X(HPAMetrics)           \
  X(Runtime)              \
  X(RIDU)                 \
  X(Auth)                 \
  X(Redis)                \
  X(Istiod)               \
  X(IngressGateway)       \
  X(CassandraAuth)        \
  X(CassandraBackup)      \
  X(CassandraRestore)     \
  X(Cassandra)            \
  X(LoggingDetails)       \
  X(TCPDumpDetails)       \
  X(ThreadDumpDetails)    \
  X(Diagnostic)           \
  X(Config)

// Gives each record type one description object with a fixed address, so that tables can point to
// it and pointers can be compared for identity. The primary template only declares the member;
// definitions come from the specialisations made through RECORD_TYPES.
template <typename R>
struct Described {
  static const RecordDescription description;
};

// The specialisations are declared before any table uses them, because a table takes the address
// of descriptions that are defined only after all the tables. Without this step the first use
// would instantiate the primary template, and the later explicit specialisation would be
// ill-formed.
#define DECLARE(R) \
  template <>      \
  const RecordDescription Described<R>::description;
RECORD_TYPES(DECLARE)
#undef DECLARE

template <typename M>
struct MemberPointer;
// Splits a pointer-to-member type into the member's type and its class. For
// &Component::ReplicaCount these are int64_t and Component. For an inherited member, written
// &Runtime::ReplicaCount, the class is still Component, so such a member belongs in the base's
// table and is reached through the embedded entry.
template <typename T, typename Owner>
struct MemberPointer<T Owner::*> {
  using Type = T;
  using Class = Owner;
};

// The member is a template argument rather than a run-time one, so every field gets its own plain
// function whose address fits FieldDescription::member. The caller must pass a pointer to exactly
// the class that declares the member: void* carries no type, so a pointer to another record, or
// null, is not detected here.
template <auto Member>
void* MemberOf(void* object) {
  using Owner = typename MemberPointer<decltype(Member)>::Class;
  return &(static_cast<Owner*>(object)->*Member);
}

// The same signature as MemberOf, for a base class, which has no pointer-to-member.
template <typename Derived, typename Base>
void* BaseOf(void* object) {
  // The cast goes through Derived first so that the compiler can adjust the address to where the
  // base subobject lies. Casting the void* straight to Base would be right only when the base sits
  // at offset zero.
  return static_cast<Base*>(static_cast<Derived*>(object));
}

// Maps a member's C++ type to its Kind and nested description. This primary template is the
// fallback: whatever has no specialisation below counts as a nested record. A member of an
// unsupported type, such as double, is therefore not rejected here but ends as an undefined
// Described<double>::description at link time.
template <typename T>
struct KindOf {
  static constexpr Kind kind = Kind::kRecord;
  static constexpr const RecordDescription* record = &Described<T>::description;
};
// Describes the element type, not the vector; the list itself is handled through the element
// description's `containers`.
template <typename R>
struct KindOf<std::vector<R>> {
  static constexpr Kind kind = Kind::kRecordList;
  static constexpr const RecordDescription* record = &Described<R>::description;
};
// As for vectors, `record` describes the value inside. Whether one is present is asked of
// `containers.optional_value`, not of the table.
template <typename R>
struct KindOf<std::optional<R>> {
  static constexpr Kind kind = Kind::kOptionalRecord;
  static constexpr const RecordDescription* record = &Described<R>::description;
};
// Shared base for kinds without a nested record. The null `record` is what lets a walker tell a
// leaf from a record, so it must stay null for every scalar, map and text list.
template <Kind K>
struct ScalarKind {
  static constexpr Kind kind = K;
  static constexpr const RecordDescription* record = nullptr;
};
template <>
struct KindOf<std::string> : ScalarKind<Kind::kText> {};
template <>
struct KindOf<int64_t> : ScalarKind<Kind::kInteger> {};
// Kept apart from int64_t because the member is accessed through a typed pointer: reading or
// writing 8 bytes through a 4-byte member would touch its neighbour.
template <>
struct KindOf<int32_t> : ScalarKind<Kind::kInt32> {};
template <>
struct KindOf<bool> : ScalarKind<Kind::kBool> {};
template <>
struct KindOf<TextMap> : ScalarKind<Kind::kTextMap> {};
// A full specialisation wins over the partial one for std::vector<R>. Without it a list of strings
// would be taken for a list of records and would need a description of std::string. The optional
// scalars below depend on the same rule against std::optional<R>.
template <>
struct KindOf<std::vector<std::string>> : ScalarKind<Kind::kTextList> {};
template <>
struct KindOf<std::optional<std::string>> : ScalarKind<Kind::kOptionalText> {};
template <>
struct KindOf<std::optional<int64_t>> : ScalarKind<Kind::kOptionalInteger> {};
template <>
struct KindOf<std::optional<bool>> : ScalarKind<Kind::kOptionalBool> {};

// Builds the entry for an ordinary member. Kind, nested record and accessor are derived from the
// member, so they follow a type change in config.h by themselves; the key and the named kind are
// written by hand and do not. FIELD(Toleration, Operator, "operator", "TolerationOperator")
// becomes Field<&Toleration::Operator>("Operator", "operator", "TolerationOperator").
template <auto Member>
constexpr FieldDescription Field(std::string_view name, std::string_view yaml_key,
                                 std::string_view named_kind = {}) {
  using T = typename MemberPointer<decltype(Member)>::Type;
  return FieldDescription{name,       yaml_key,          KindOf<T>::kind,  false,
                          named_kind, KindOf<T>::record, &MemberOf<Member>};
}

// Builds the entry for a base class. The YAML key is left empty because the base's keys appear in
// the mapping of the derived record itself, so a walker must descend on the `embedded` flag
// instead of looking for a key.
template <typename Derived, typename Base>
constexpr FieldDescription Embedded(std::string_view name) {
  return FieldDescription{
      name, {}, Kind::kRecord, true, {}, &Described<Base>::description, &BaseOf<Derived, Base>};
}

// Makes the type-erased vector and optional operations for R. The lambdas capture nothing, so they
// convert to plain function pointers. Each one casts its void* back to the container of this R, so
// a container may only be passed to the operations of its own element type.
template <typename R>
constexpr RecordContainers ContainersOf() {
  // The initialisers are matched to RecordContainers by position, and several share a signature,
  // such as optional_value and optional_emplace, so swapping them would compile and misbehave.
  // list_at does not check its index, and a pointer from list_at or list_append may dangle once
  // the list grows.
  return RecordContainers{
      [](const void* list) { return static_cast<const std::vector<R>*>(list)->size(); },
      [](void* list, std::size_t index) -> void* { return &(*static_cast<std::vector<R>*>(list))[index]; },
      [](void* list) -> void* { return &static_cast<std::vector<R>*>(list)->emplace_back(); },
      [](void* list, std::size_t size) { static_cast<std::vector<R>*>(list)->resize(size); },
      [](void* to, void* from) {
        *static_cast<std::vector<R>*>(to) = std::move(*static_cast<std::vector<R>*>(from));
      },
      [](void* optional) -> void* {
        // In the next line, one `*` follows the pointer and the other opens the optional. The
        // has_value() test comes first because opening an empty optional is undefined. By
        // contrast, the emplace operation below discards a value already present, and after
        // optional_take the source still counts as present, holding a moved-from value, until it
        // is reset.
        auto* value = static_cast<std::optional<R>*>(optional);
        return value->has_value() ? &**value : nullptr;
      },
      [](void* optional) -> void* { return &static_cast<std::optional<R>*>(optional)->emplace(); },
      [](void* to, void* from) {
        *static_cast<std::optional<R>*>(to) = std::move(*static_cast<std::optional<R>*>(from));
      },
      [](void* optional) { static_cast<std::optional<R>*>(optional)->reset(); },
      sizeof(R),
  };
}

// FIELD(Record, Member, "yamlKey"[, "NamedKind"]): the field name is the member's.
#define FIELD(R, M, ...) Field<&R::M>(#M, __VA_ARGS__)
// The base's type name doubles as the field name, so the first field of Runtime is called
// "Component" and can be looked up by that name.
#define EMBEDDED(R, Base) Embedded<R, Base>(#Base)

// This table serves twice: nested under `defaults.org`, and embedded in Config, where the same
// four keys stand at the top level. A key added here therefore must not clash with one of Config's
// own.
constexpr FieldDescription kOrganizationDefaults[] = {
    FIELD(OrganizationDefaults, KMSEncryptionKey, "kmsEncryptionKey"),
    FIELD(OrganizationDefaults, KVMEncryptionKey, "kvmEncryptionKey"),
    FIELD(OrganizationDefaults, ContractEncryptionKey, "contractEncryptionKey"),
    FIELD(OrganizationDefaults, AXHashSalt, "axHashSalt"),
};

constexpr FieldDescription kEnvironmentDefaults[] = {
    FIELD(EnvironmentDefaults, KMSEncryptionKey, "kmsEncryptionKey"),
    FIELD(EnvironmentDefaults, KVMEncryptionKey, "kvmEncryptionKey"),
    FIELD(EnvironmentDefaults, CacheEncryptionKey, "cacheEncryptionKey"),
};

// The `org` key here is a mapping inside `defaults` and is separate from Config's own top-level
// `org`; the two do not collide because keys need to be unique only within one flattened record.
constexpr FieldDescription kDefaults[] = {
    FIELD(Defaults, OrganizationDefaults, "org"),
    FIELD(Defaults, EnvironmentDefaults, "env"),
};

constexpr FieldDescription kK8sCluster[] = {
    FIELD(K8sCluster, Name, "name"),
    FIELD(K8sCluster, Region, "region"),
};

constexpr FieldDescription kCumora[] = {
    FIELD(Cumora, Region, "region"),
    FIELD(Cumora, ProjectID, "projectID"),
    FIELD(Cumora, ProjectIDRuntime, "projectIDRuntime"),
    FIELD(Cumora, WorkloadIdentityEnabled, "workloadIdentityEnabled"),
};

constexpr FieldDescription kNodeSelector[] = {
    FIELD(NodeSelector, RequiredForScheduling, "requiredForScheduling"),
    FIELD(NodeSelector, ZorvanRuntime, "zorvanRuntime"),
    FIELD(NodeSelector, ZorvanData, "zorvanData"),
};

// Shows both uses of the fourth argument: on Operator and Effect it names a text kind, while
// "int64" on TolerationSeconds changes only how decoding errors name the type.
constexpr FieldDescription kToleration[] = {
    FIELD(Toleration, Key, "key"),
    FIELD(Toleration, Operator, "operator", "TolerationOperator"),
    FIELD(Toleration, Value, "value"),
    FIELD(Toleration, Effect, "effect", "TaintEffect"),
    FIELD(Toleration, TolerationSeconds, "tolerationSeconds", "int64"),
};

constexpr FieldDescription kHTTPProxy[] = {
    FIELD(HTTPProxy, Scheme, "scheme"),     FIELD(HTTPProxy, Host, "host"),
    FIELD(HTTPProxy, Port, "port"),         FIELD(HTTPProxy, Username, "username"),
    FIELD(HTTPProxy, Password, "password"),
};

constexpr FieldDescription kLocalObjectReference[] = {
    FIELD(LocalObjectReference, Name, "name"),
};

// Three spellings meet in the TLSmode entry: the C++ member, which is also the field name, the key
// `tlsMode` and the text kind "TLSMode". Lookups compare exactly, so none can stand in for
// another.
constexpr FieldDescription kVirtualhost[] = {
    FIELD(Virtualhost, Name, "name"),
    FIELD(Virtualhost, SSLSecret, "sslSecret"),
    FIELD(Virtualhost, CaCertPath, "caCertPath"),
    FIELD(Virtualhost, SSLCertPath, "sslCertPath"),
    FIELD(Virtualhost, SSLKeyPath, "sslKeyPath"),
    FIELD(Virtualhost, AdditionalGateways, "additionalGateways"),
    FIELD(Virtualhost, Selector, "selector"),
    FIELD(Virtualhost, TLSmode, "tlsMode", "TLSMode"),
    FIELD(Virtualhost, ConnectTimeout, "connectTimeout"),
    FIELD(Virtualhost, MinTLSProtocolVersion, "minTLSProtocolVersion"),
    FIELD(Virtualhost, MaxTLSProtocolVersion, "maxTLSProtocolVersion"),
};

constexpr FieldDescription kServiceAccountPaths[] = {
    FIELD(ServiceAccountPaths, Runtime, "runtime"),
    FIELD(ServiceAccountPaths, Synchronizer, "synchronizer"),
    FIELD(ServiceAccountPaths, RIDU, "ridu"),
};

constexpr FieldDescription kEncryptionSecret[] = {
    FIELD(EncryptionSecret, Name, "name"),
    FIELD(EncryptionSecret, Key, "key"),
};

// The encryption entries belong to this record alone, although EnvironmentDefaults uses some of
// the same names. The tables do not link the two, so a key added to one does not appear in the
// other.
constexpr FieldDescription kEnvironment[] = {
    FIELD(Environment, Name, "name"),
    FIELD(Environment, PollInterval, "pollInterval"),
    FIELD(Environment, HTTPProxy, "httpProxy"),
    FIELD(Environment, ServiceAccountPaths, "serviceAccountPaths"),
    FIELD(Environment, ServiceAccountSecretRefs, "serviceAccountSecretRefs"),
    FIELD(Environment, JavaSecurityPolicyPath, "javaSecurityPolicyPath"),
    FIELD(Environment, KMSEncryptionKey, "kmsEncryptionKey"),
    FIELD(Environment, KVMEncryptionKey, "kvmEncryptionKey"),
    FIELD(Environment, CacheEncryptionKey, "cacheEncryptionKey"),
    FIELD(Environment, KMSEncryptionPath, "kmsEncryptionPath"),
    FIELD(Environment, KVMEncryptionPath, "kvmEncryptionPath"),
    FIELD(Environment, CacheEncryptionPath, "cacheEncryptionPath"),
    FIELD(Environment, KMSEncryptionSecret, "kmsEncryptionSecret"),
    FIELD(Environment, KVMEncryptionSecret, "kvmEncryptionSecret"),
    FIELD(Environment, CacheEncryptionSecret, "cacheEncryptionSecret"),
};

constexpr FieldDescription kImage[] = {
    FIELD(Image, URL, "url"),
    FIELD(Image, Tag, "tag"),
    FIELD(Image, PullPolicy, "pullPolicy"),
};

constexpr FieldDescription kResource[] = {
    FIELD(Resource, CPU, "cpu"),
    FIELD(Resource, Memory, "memory"),
};

constexpr FieldDescription kResources[] = {
    FIELD(Resources, Requests, "requests"),
    FIELD(Resources, Limits, "limits"),
};

constexpr FieldDescription kProbe[] = {
    FIELD(Probe, TimeoutSeconds, "timeoutSeconds"),
    FIELD(Probe, SuccessThreshold, "successThreshold"),
    FIELD(Probe, FailureThreshold, "failureThreshold"),
    FIELD(Probe, PeriodSeconds, "periodSeconds"),
    FIELD(Probe, InitialDelaySeconds, "initialDelaySeconds"),
};

// The key `storageclass` is all lower case, unlike the camel case used for most other keys, and
// must stay so for existing overrides to match.
constexpr FieldDescription kStorage[] = {
    FIELD(Storage, Class, "storageclass"),
    FIELD(Storage, Capacity, "capacity"),
};

// Many records embed this one, so its 23 keys are also theirs. A new key must be free in each of
// them: `server`, for instance, would clash with ConnectAgent and CassandraBackup, and through the
// latter with CassandraRestore.
constexpr FieldDescription kComponent[] = {
    FIELD(Component, Name, "name"),
    FIELD(Component, Enabled, "enabled"),
    FIELD(Component, ReplicaCount, "replicaCount"),
    FIELD(Component, ReplicaCountMin, "replicaCountMin"),
    FIELD(Component, ReplicaCountMax, "replicaCountMax"),
    FIELD(Component, Revision, "revision"),
    FIELD(Component, ServiceAccountPath, "serviceAccountPath"),
    FIELD(Component, ServiceAccountRef, "serviceAccountRef"),
    FIELD(Component, TargetCPUUtilizationPercentage, "targetCPUUtilizationPercentage"),
    FIELD(Component, TerminationGracePeriodSeconds, "terminationGracePeriodSeconds"),
    FIELD(Component, Image, "image"),
    FIELD(Component, Resources, "resources"),
    FIELD(Component, LivenessProbe, "livenessProbe"),
    FIELD(Component, ReadinessProbe, "readinessProbe"),
    FIELD(Component, EnvVars, "envVars"),
    FIELD(Component, NodeSelector, "nodeSelector"),
    FIELD(Component, Tolerations, "tolerations"),
    FIELD(Component, Storage, "storage"),
    FIELD(Component, CwcAppend, "cwcAppend"),
    FIELD(Component, Annotations, "annotations"),
    FIELD(Component, SvcAnnotations, "svcAnnotations"),
    FIELD(Component, SvcLoadBalancerIP, "svcLoadBalancerIP"),
    FIELD(Component, PodServiceAccountName, "podServiceAccountName"),
};

// The key is `loglevel` here but `logLevel` in ConnectAgent and LoggingDetails.
constexpr FieldDescription kZorvanOperatorArgs[] = {
    FIELD(ZorvanOperatorArgs, Loglevel, "loglevel"),
    FIELD(ZorvanOperatorArgs, EnableWebhooks, "enableWebhooks"),
    FIELD(ZorvanOperatorArgs, EnableControllers, "enableControllers"),
    FIELD(ZorvanOperatorArgs, EnableAPIClient, "enableAPIClient"),
    FIELD(ZorvanOperatorArgs, DisableIstioConfigInAPIServer, "disableIstioConfigInAPIServer"),
};

constexpr FieldDescription kZorvanOperator[] = {
    EMBEDDED(ZorvanOperator, Component),
    FIELD(ZorvanOperator, Args, "args"),
    FIELD(ZorvanOperator, Installer, "installer"),
};

constexpr FieldDescription kConnectAgent[] = {
    EMBEDDED(ConnectAgent, Component),
    FIELD(ConnectAgent, Server, "server"),
    FIELD(ConnectAgent, LogLevel, "logLevel"),
    FIELD(ConnectAgent, LogVerbosity, "logVerbosity"),
};

constexpr FieldDescription kPrometheus[] = {
    EMBEDDED(Prometheus, Component),
    FIELD(Prometheus, Args, "args"),
    FIELD(Prometheus, ContainerPort, "containerPort"),
};

constexpr FieldDescription kLumetra[] = {
    EMBEDDED(Lumetra, Component),
    FIELD(Lumetra, LumetraAPIAddress, "lumetraApiAddress"),
    FIELD(Lumetra, ContainerPort, "containerPort"),
};

// The Lumetra field is read from `lumetraSidecar`. Metrics embeds Component and also holds further
// records beside it, so a key such as `proxy` opens a nested mapping, while Component's keys sit
// directly under `metrics`.
constexpr FieldDescription kMetrics[] = {
    EMBEDDED(Metrics, Component),
    FIELD(Metrics, Prometheus, "prometheus"),
    FIELD(Metrics, Lumetra, "lumetraSidecar"),
    FIELD(Metrics, Adapter, "adapter"),
    FIELD(Metrics, Aggregator, "aggregator"),
    FIELD(Metrics, Proxy, "proxy"),
    FIELD(Metrics, ProxyLumetraExporter, "proxyLumetraExporter"),
    FIELD(Metrics, App, "app"),
    FIELD(Metrics, AppLumetraExporter, "appLumetraExporter"),
};

constexpr FieldDescription kHPAScalingPolicy[] = {
    FIELD(HPAScalingPolicy, Value, "value"),
    FIELD(HPAScalingPolicy, PeriodSeconds, "periodSeconds"),
};

constexpr FieldDescription kHPAScalingRules[] = {
    FIELD(HPAScalingRules, Pods, "pods"),
    FIELD(HPAScalingRules, Percent, "percent"),
    FIELD(HPAScalingRules, SelectPolicy, "selectPolicy", "HPAScalingPolicySelect"),
    FIELD(HPAScalingRules, StabilizationWindowSeconds, "stabilizationWindowSeconds"),
};

constexpr FieldDescription kHPABehavior[] = {
    FIELD(HPABehavior, ScaleUp, "scaleUp"),
    FIELD(HPABehavior, ScaleDown, "scaleDown"),
};

constexpr FieldDescription kHPAMetrics[] = {
    FIELD(HPAMetrics, TargetCPUUtilizationPercentage, "targetCPUUtilizationPercentage"),
    FIELD(HPAMetrics, ServerMainTaskWaitTime, "serverMainTaskWaitTime"),
    FIELD(HPAMetrics, ServerNioTaskWaitTime, "serverNioTaskWaitTime"),
};

// The embedded entry stands first because fields are listed in declaration order and a base
// precedes the members of its derived class.
constexpr FieldDescription kRuntime[] = {
    EMBEDDED(Runtime, Component),
    FIELD(Runtime, HPABehavior, "hpaBehavior"),
    FIELD(Runtime, HPAMetrics, "hpaMetrics"),
};

constexpr FieldDescription kRIDU[] = {
    EMBEDDED(RIDU, Component),
    FIELD(RIDU, Fluentd, "fluentd"),
};

constexpr FieldDescription kAuth[] = {
    FIELD(Auth, Username, "username"),
    FIELD(Auth, Password, "password"),
};

constexpr FieldDescription kRedis[] = {
    EMBEDDED(Redis, Component),
    FIELD(Redis, Envoy, "envoy"),
    FIELD(Redis, Auth, "auth"),
};

// Has no keys beyond Component's, yet needs its own entry: KindOf looks up the member's exact
// type, and the description carries that type's name.
constexpr FieldDescription kIstiod[] = {
    EMBEDDED(Istiod, Component),
};

constexpr FieldDescription kIngressGateway[] = {
    EMBEDDED(IngressGateway, Component),
};

// Two entries share a line here; the order of the fields runs across each line, then down.
constexpr FieldDescription kCassandraAuth[] = {
    FIELD(CassandraAuth, Secret, "secret"),   FIELD(CassandraAuth, Default, "default"),
    FIELD(CassandraAuth, Admin, "admin"),     FIELD(CassandraAuth, DDL, "ddl"),
    FIELD(CassandraAuth, DML, "dml"),         FIELD(CassandraAuth, JMX, "jmx"),
    FIELD(CassandraAuth, Jolokia, "jolokia"), FIELD(CassandraAuth, Image, "image"),
};

constexpr FieldDescription kCassandraBackup[] = {
    EMBEDDED(CassandraBackup, Component),
    FIELD(CassandraBackup, Schedule, "schedule"),
    FIELD(CassandraBackup, DbStorageBucket, "dbStorageBucket"),
    FIELD(CassandraBackup, CloudProvider, "cloudProvider"),
    FIELD(CassandraBackup, KeyFile, "keyFile"),
    FIELD(CassandraBackup, Server, "server"),
    FIELD(CassandraBackup, StorageDirectory, "storageDirectory"),
};

// Embedding goes two levels deep: CassandraRestore holds CassandraBackup, which holds Component. A
// walker must therefore flatten repeatedly, and apply one `member` call per level. The result is 1
// own key, 6 from CassandraBackup and 23 from Component, 30 in all.
constexpr FieldDescription kCassandraRestore[] = {
    EMBEDDED(CassandraRestore, CassandraBackup),
    FIELD(CassandraRestore, SnapshotTimestamp, "snapshotTimestamp"),
};

constexpr FieldDescription kCassandra[] = {
    EMBEDDED(Cassandra, Component),
    FIELD(Cassandra, SSLRootCAPath, "sslRootCAPath"),
    FIELD(Cassandra, SSLCertPath, "sslCertPath"),
    FIELD(Cassandra, SSLKeyPath, "sslKeyPath"),
    FIELD(Cassandra, Port, "port"),
    FIELD(Cassandra, Auth, "auth"),
    FIELD(Cassandra, MaxHeapSize, "maxHeapSize"),
    FIELD(Cassandra, HeapNewSize, "heapNewSize"),
    FIELD(Cassandra, ClusterName, "clusterName"),
    FIELD(Cassandra, Datacenter, "datacenter"),
    FIELD(Cassandra, Rack, "rack"),
    FIELD(Cassandra, MultiRegionSeedHost, "multiRegionSeedHost"),
    FIELD(Cassandra, ExternalSeedHost, "externalSeedHost"),
    FIELD(Cassandra, Backup, "backup"),
    FIELD(Cassandra, Restore, "restore"),
    FIELD(Cassandra, HostNetwork, "hostNetwork"),
    FIELD(Cassandra, ForceDelete, "forceDelete"),
};

// All three field names differ from their keys, so a message or template that uses `Names` refers
// to what the YAML calls `loggerNames`.
constexpr FieldDescription kLoggingDetails[] = {
    FIELD(LoggingDetails, Names, "loggerNames"),
    FIELD(LoggingDetails, Level, "logLevel"),
    FIELD(LoggingDetails, Duration, "logDuration"),
};

constexpr FieldDescription kTCPDumpDetails[] = {
    FIELD(TCPDumpDetails, MaxMsgs, "maxMsgs"),
    FIELD(TCPDumpDetails, Command, "command"),
    FIELD(TCPDumpDetails, Filter, "filter"),
    FIELD(TCPDumpDetails, TimeoutInSeconds, "timeoutInSeconds"),
};

constexpr FieldDescription kThreadDumpDetails[] = {
    FIELD(ThreadDumpDetails, Iterations, "iterations"),
    FIELD(ThreadDumpDetails, DelayInSeconds, "delayInSeconds"),
};

constexpr FieldDescription kDiagnostic[] = {
    EMBEDDED(Diagnostic, Component),
    FIELD(Diagnostic, Namespace, "namespace"),
    FIELD(Diagnostic, PodNames, "podNames"),
    FIELD(Diagnostic, Container, "container"),
    FIELD(Diagnostic, Operation, "operation"),
    FIELD(Diagnostic, Bucket, "bucket"),
    FIELD(Diagnostic, LoggingDetails, "loggingDetails"),
    FIELD(Diagnostic, TCPDumpDetails, "tcpDumpDetails"),
    FIELD(Diagnostic, ThreadDumpDetails, "threadDumpDetails"),
};

// The root record. Its embedded base is OrganizationDefaults, not Component, which gives 53 own
// keys plus 4 embedded ones, 57 in all. Some keys are much shorter than their fields, such as
// `envs` for Environments and `zo` for ZorvanOperator.
constexpr FieldDescription kConfig[] = {
    EMBEDDED(Config, OrganizationDefaults),
    FIELD(Config, ZorvanGroupID, "zorvanGroupID"),
    FIELD(Config, ZorvanUserID, "zorvanUserID"),
    FIELD(Config, EnvoyGroupID, "envoyGroupID"),
    FIELD(Config, EnvoyUserID, "envoyUserID"),
    FIELD(Config, Namespace, "namespace"),
    FIELD(Config, K8sCluster, "k8sCluster"),
    FIELD(Config, Cumora, "cumora"),
    FIELD(Config, ValidateServiceAccounts, "validateServiceAccounts"),
    FIELD(Config, ValidateOrg, "validateOrg"),
    FIELD(Config, ContractProvider, "contractProvider"),
    FIELD(Config, OrgScopedRIDU, "orgScopedRIDU"),
    FIELD(Config, InstanceID, "instanceID"),
    FIELD(Config, Org, "org"),
    FIELD(Config, Revision, "revision"),
    FIELD(Config, ImagePullSecrets, "imagePullSecrets"),
    FIELD(Config, NodeSelector, "nodeSelector"),
    FIELD(Config, Tolerations, "tolerations"),
    FIELD(Config, HTTPProxy, "httpProxy"),
    FIELD(Config, Virtualhosts, "virtualhosts"),
    FIELD(Config, Environments, "envs"),
    FIELD(Config, ZorvanOperator, "zo"),
    FIELD(Config, ConnectAgent, "connectAgent"),
    FIELD(Config, Cassandra, "cassandra"),
    FIELD(Config, KubeRBACProxy, "kubeRBACProxy"),
    FIELD(Config, Logger, "logger"),
    FIELD(Config, ZEZU, "zezu"),
    FIELD(Config, Metrics, "metrics"),
    FIELD(Config, Runtime, "runtime"),
    FIELD(Config, Synchronizer, "synchronizer"),
    FIELD(Config, RIDU, "ridu"),
    FIELD(Config, MintTaskScheduler, "mintTaskScheduler"),
    FIELD(Config, Watcher, "watcher"),
    FIELD(Config, CassandraUserSetup, "cassandraUserSetup"),
    FIELD(Config, RemoveDC, "removeDc"),
    FIELD(Config, CassandraSchemaSetup, "cassandraSchemaSetup"),
    FIELD(Config, CassandraSchemaValidation, "cassandraSchemaValidation"),
    FIELD(Config, Redis, "redis"),
    FIELD(Config, Diagnostic, "diagnostic"),
    FIELD(Config, Defaults, "defaults"),
    FIELD(Config, IstioNamespace, "istioNamespace"),
    FIELD(Config, CertManagerNamespace, "certManagerNamespace"),
    FIELD(Config, ZorvanControllerNamespace, "zorvanControllerNamespace"),
    FIELD(Config, ZorvanDiagnosticCollectorNamespace, "zorvanDiagnosticCollectorNamespace"),
    FIELD(Config, KMSEncryptionSecret, "kmsEncryptionSecret"),
    FIELD(Config, KVMEncryptionSecret, "kvmEncryptionSecret"),
    FIELD(Config, KMSEncryptionPath, "kmsEncryptionPath"),
    FIELD(Config, KVMEncryptionPath, "kvmEncryptionPath"),
    FIELD(Config, RuntimeInstallDir, "runtimeInstallDir"),
    FIELD(Config, AXHashSaltSecret, "axHashSaltSecret"),
    FIELD(Config, Istiod, "istiod"),
    FIELD(Config, IngressGateways, "ingressGateways"),
    FIELD(Config, IngressGateway, "ingressGateway"),
    FIELD(Config, OrlanInstalled, "orlanInstalled"),
};

#undef FIELD
#undef EMBEDDED

// #R supplies the name and k##R the table, so for Runtime this yields "Runtime" and kRuntime; the
// naming pattern of the tables is thus required. The definitions must follow the tables, since the
// span takes its length from the complete array. All the parts are constant expressions, so no
// run-time initialisation order is involved.
#define DEFINE(R) \
  template <>     \
  const RecordDescription Described<R>::description{#R, k##R, ContainersOf<R>()};
RECORD_TYPES(DEFINE)
#undef DEFINE

#define ADDRESS(R) &Described<R>::description,
constexpr const RecordDescription* kAll[] = {RECORD_TYPES(ADDRESS)};
#undef ADDRESS

}  // namespace

// Returns the static object itself, so the reference stays valid for the whole run and its address
// equals the one stored in kAll.
const RecordDescription& ConfigDescription() {
  return Described<Config>::description;
}

// Compares type names exactly, including case, in a linear scan over the 44 entries. The name is
// the C++ type, not a field or key: "ZorvanOperator" is found, `zo` is not.
const RecordDescription* FindDescription(std::string_view name) {
  for (const RecordDescription* description : kAll) {
    if (description->name == name) return description;
  }
  // Reached for an empty or unknown name as well, so a caller with a name from outside must check
  // before using the result.
  return nullptr;
}

}  // namespace zorvan::config

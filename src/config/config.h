/*
 * Holds one installation's settings as plain value types: nested records, lists and maps live
 * inside their parent, so copying a Config copies everything beneath it. Decoding writes into a
 * record in place and leaves a member alone when its key is not given, so numbers and bools need
 * the initial values set here. Lists are emptied before they are filled, while maps keep entries
 * whose keys are not given again. An optional member tells an absent value from a zero, false or
 * empty one; a null resets it, whereas a plain number, bool or text keeps its value.
 */
#pragma once

// The overrides record: one installation's settings, decoded from the defaults
// file and the user's overrides file and merged into one value.
//
// Member names are the field names templates address (".Runtime.ReplicaCount");
// the YAML keys, kinds and member access of every record are described once in
// record_description.cc (see record_description.h), which decoding, merging,
// template field access and JSON writing all read.
//
// An embedded record is a public base class, so its fields read through the
// embedding record (cfg.Runtime.ReplicaCount) as well as through the base.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvan::config {

using TextMap = std::map<std::string, std::string>;

struct OrganizationDefaults {
  std::string KMSEncryptionKey;
  std::string KVMEncryptionKey;
  std::string ContractEncryptionKey;
  std::string AXHashSalt;
};

struct EnvironmentDefaults {
  std::string KMSEncryptionKey;
  std::string KVMEncryptionKey;
  std::string CacheEncryptionKey;
};

// Separate from the fields Config inherits: cfg.KMSEncryptionKey and
// cfg.Defaults.OrganizationDefaults.KMSEncryptionKey are two different members.
struct Defaults {
  // The config:: prefix is needed where a member shares its type's name, because the member hides
  // the type inside the struct.
  config::OrganizationDefaults OrganizationDefaults;
  config::EnvironmentDefaults EnvironmentDefaults;
};

struct K8sCluster {
  std::string Name;
  std::string Region;
};

struct Cumora {
  std::string Region;
  std::string ProjectID;
  std::string ProjectIDRuntime;
  // Text, not bool: an unquoted yes or true is stored as spelled, so readers have to interpret the
  // text.
  std::string WorkloadIdentityEnabled;
};

struct NodeSelector {
  bool RequiredForScheduling = false;
  TextMap ZorvanRuntime;
  TextMap ZorvanData;
};

struct Toleration {
  std::string Key;
  std::string Operator;  // TolerationOperator
  std::string Value;
  std::string Effect;  // TaintEffect
  // Optional because Kubernetes treats absent as tolerating forever and 0 as evicting at once.
  std::optional<int64_t> TolerationSeconds;
};

struct HTTPProxy {
  std::string Scheme;
  std::string Host;
  // Decoding cuts a decimal to its whole part, so 8080.9 becomes 8080.
  int64_t Port = 0;
  std::string Username;
  std::string Password;
};

// A record rather than a bare text, so a list of these takes mappings; a plain string as an
// element is a type error.
struct LocalObjectReference {
  std::string Name;
};

struct Virtualhost {
  std::string Name;
  std::string SSLSecret;
  std::string CaCertPath;
  std::string SSLCertPath;
  std::string SSLKeyPath;
  std::vector<std::string> AdditionalGateways;
  TextMap Selector;
  std::string TLSmode;  // TLSMode
  std::optional<int64_t> ConnectTimeout;
  std::string MinTLSProtocolVersion;
  std::string MaxTLSProtocolVersion;
};

struct ServiceAccountPaths {
  std::string Runtime;
  std::string Synchronizer;
  std::string RIDU;
};

struct EncryptionSecret {
  std::string Name;
  std::string Key;
};

struct Environment {
  std::string Name;
  std::optional<int64_t> PollInterval;
  std::optional<config::HTTPProxy> HTTPProxy;
  config::ServiceAccountPaths ServiceAccountPaths;
  // Unqualified, the type name would mean the member declared just above.
  config::ServiceAccountPaths ServiceAccountSecretRefs;
  std::string JavaSecurityPolicyPath;
  std::string KMSEncryptionKey;
  std::string KVMEncryptionKey;
  std::string CacheEncryptionKey;
  // The key, path and secret forms are independent members, and decoding accepts them in any
  // combination.
  std::string KMSEncryptionPath;
  std::string KVMEncryptionPath;
  std::string CacheEncryptionPath;
  std::optional<EncryptionSecret> KMSEncryptionSecret;
  std::optional<EncryptionSecret> KVMEncryptionSecret;
  std::optional<EncryptionSecret> CacheEncryptionSecret;
};

struct Image {
  std::string URL;
  std::string Tag;
  std::string PullPolicy;
};

// Kubernetes quantities carry suffixes, as in "500m" or "1Gi", so both stay text; an unquoted 2
// arrives as "2".
struct Resource {
  std::string CPU;
  std::string Memory;
};

struct Resources {
  Resource Requests;
  Resource Limits;
};

struct Probe {
  int64_t TimeoutSeconds = 0;
  int64_t SuccessThreshold = 0;
  int64_t FailureThreshold = 0;
  int64_t PeriodSeconds = 0;
  int64_t InitialDelaySeconds = 0;
};

struct Storage {
  // A quoted empty text makes this present but empty, while a key with no value resets it to
  // absent. Kubernetes tells the two apart for a storage class.
  std::optional<std::string> Class;
  std::optional<std::string> Capacity;
};

// The settings shared by the workloads, used both as a base and as a member. It has no virtual
// functions, so copying a derived record into a Component keeps only these fields, and one must
// not be deleted through a Component pointer.
struct Component {
  std::string Name;
  std::string Enabled;
  // Plain counts cannot tell an explicit 0 from a key that was never given.
  int64_t ReplicaCount = 0;
  int64_t ReplicaCountMin = 0;
  int64_t ReplicaCountMax = 0;
  std::string Revision;
  std::string ServiceAccountPath;
  std::string ServiceAccountRef;
  int64_t TargetCPUUtilizationPercentage = 0;
  int64_t TerminationGracePeriodSeconds = 0;
  config::Image Image;
  config::Resources Resources;
  Probe LivenessProbe;
  Probe ReadinessProbe;
  // Values keep their spelling, so an unquoted 0123 stays "0123". Iteration follows key order, not
  // the order in the YAML.
  TextMap EnvVars;
  // A flat label map, unlike Config's NodeSelector, which is a record with two such maps and a
  // flag.
  TextMap NodeSelector;
  std::vector<Toleration> Tolerations;
  std::optional<config::Storage> Storage;
  TextMap CwcAppend;
  TextMap Annotations;
  TextMap SvcAnnotations;
  std::string SvcLoadBalancerIP;
  std::string PodServiceAccountName;
};

struct ZorvanOperatorArgs {
  std::string Loglevel;
  // Three states: testing the optional itself only says whether a value is present, and is true
  // even when that value is false.
  std::optional<bool> EnableWebhooks;
  std::string EnableControllers;
  std::string EnableAPIClient;
  std::optional<bool> DisableIstioConfigInAPIServer;
};

struct ZorvanOperator : Component {
  ZorvanOperatorArgs Args;
  Component Installer;
};

struct ConnectAgent : Component {
  std::string Server;
  std::string LogLevel;
  std::string LogVerbosity;
};

struct Prometheus : Component {
  // Takes arbitrary keys, whereas a key that ZorvanOperatorArgs does not describe counts as
  // unknown.
  TextMap Args;
  int64_t ContainerPort = 0;
};

struct Lumetra : Component {
  std::string LumetraAPIAddress;
  int64_t ContainerPort = 0;
};

// Has its own Component fields besides those of each part: cfg.Metrics.ServiceAccountRef and
// cfg.Metrics.Proxy.ServiceAccountRef are set separately.
struct Metrics : Component {
  config::Prometheus Prometheus;
  config::Lumetra Lumetra;
  Component Adapter;
  Component Aggregator;
  Component Proxy;
  Component ProxyLumetraExporter;
  Component App;
  Component AppLumetraExporter;
};

// The 32-bit width matches the Kubernetes autoscaling API. Decoding reports a value outside it,
// such as 3000000000, as a type error instead of wrapping it.
struct HPAScalingPolicy {
  int32_t Value = 0;
  int32_t PeriodSeconds = 0;
};

struct HPAScalingRules {
  HPAScalingPolicy Pods;
  HPAScalingPolicy Percent;
  std::string SelectPolicy;  // HPAScalingPolicySelect
  int32_t StabilizationWindowSeconds = 0;
};

struct HPABehavior {
  HPAScalingRules ScaleUp;
  HPAScalingRules ScaleDown;
};

struct HPAMetrics {
  int64_t TargetCPUUtilizationPercentage = 0;
  std::string ServerMainTaskWaitTime;
  std::string ServerNioTaskWaitTime;
};

// Two CPU targets are reachable here, the inherited TargetCPUUtilizationPercentage and the one
// inside HPAMetrics; setting one does not change the other.
struct Runtime : Component {
  config::HPABehavior HPABehavior;
  config::HPAMetrics HPAMetrics;
};

struct RIDU : Component {
  Component Fluentd;
};

struct Auth {
  std::string Username;
  std::string Password;
};

struct Redis : Component {
  Component Envoy;
  config::Auth Auth;
};

struct Istiod : Component {};

struct IngressGateway : Component {};

struct CassandraAuth {
  std::string Secret;
  config::Auth Default;
  config::Auth Admin;
  config::Auth DDL;
  config::Auth DML;
  config::Auth JMX;
  config::Auth Jolokia;
  config::Image Image;
};

struct CassandraBackup : Component {
  std::string Schedule;
  std::string DbStorageBucket;
  std::string CloudProvider;
  std::string KeyFile;
  std::string Server;
  std::string StorageDirectory;
};

// Inherits through two levels, so Restore has its own bucket, key file and Component settings,
// independent of those in Backup.
struct CassandraRestore : CassandraBackup {
  std::string SnapshotTimestamp;
};

struct Cassandra : Component {
  std::string SSLRootCAPath;
  std::string SSLCertPath;
  std::string SSLKeyPath;
  int64_t Port = 0;
  CassandraAuth Auth;
  std::string MaxHeapSize;
  std::string HeapNewSize;
  std::string ClusterName;
  std::string Datacenter;
  std::string Rack;
  std::optional<std::string> MultiRegionSeedHost;
  std::optional<std::string> ExternalSeedHost;
  CassandraBackup Backup;
  CassandraRestore Restore;
  bool HostNetwork = false;
  std::string ForceDelete;
};

struct LoggingDetails {
  std::vector<std::string> Names;
  std::string Level;
  int64_t Duration = 0;
};

struct TCPDumpDetails {
  int64_t MaxMsgs = 0;
  std::string Command;
  std::string Filter;
  int64_t TimeoutInSeconds = 0;
};

struct ThreadDumpDetails {
  int64_t Iterations = 0;
  int64_t DelayInSeconds = 0;
};

struct Diagnostic : Component {
  std::string Namespace;
  // A null element is dropped while decoding, so [a, ~, b] yields two names.
  std::vector<std::string> PodNames;
  std::string Container;
  std::string Operation;
  std::string Bucket;
  config::LoggingDetails LoggingDetails;
  config::TCPDumpDetails TCPDumpDetails;
  config::ThreadDumpDetails ThreadDumpDetails;
};

struct Config : OrganizationDefaults {
  std::string ZorvanGroupID;
  std::string ZorvanUserID;
  std::string EnvoyGroupID;
  std::string EnvoyUserID;
  std::string Namespace;
  config::K8sCluster K8sCluster;
  config::Cumora Cumora;
  std::optional<bool> ValidateServiceAccounts;
  std::optional<bool> ValidateOrg;
  std::string ContractProvider;
  std::optional<bool> OrgScopedRIDU;
  std::string InstanceID;
  std::string Org;
  std::string Revision;
  std::vector<LocalObjectReference> ImagePullSecrets;
  config::NodeSelector NodeSelector;
  std::vector<Toleration> Tolerations;
  std::optional<config::HTTPProxy> HTTPProxy;
  std::vector<Virtualhost> Virtualhosts;
  std::vector<Environment> Environments;
  config::ZorvanOperator ZorvanOperator;
  config::ConnectAgent ConnectAgent;
  config::Cassandra Cassandra;
  Component KubeRBACProxy;
  Component Logger;
  Component ZEZU;
  config::Metrics Metrics;
  config::Runtime Runtime;
  Component Synchronizer;
  config::RIDU RIDU;
  Component MintTaskScheduler;
  Component Watcher;
  Component CassandraUserSetup;
  Component RemoveDC;
  Component CassandraSchemaSetup;
  Component CassandraSchemaValidation;
  config::Redis Redis;
  config::Diagnostic Diagnostic;
  config::Defaults Defaults;
  std::string IstioNamespace;
  std::string CertManagerNamespace;
  std::string ZorvanControllerNamespace;
  std::string ZorvanDiagnosticCollectorNamespace;
  std::optional<EncryptionSecret> KMSEncryptionSecret;
  std::optional<EncryptionSecret> KVMEncryptionSecret;
  std::string KMSEncryptionPath;
  std::string KVMEncryptionPath;
  std::string RuntimeInstallDir;
  std::string AXHashSaltSecret;
  config::Istiod Istiod;
  // Qualified because the member IngressGateway, declared below, would otherwise change what the
  // name means within the struct.
  std::vector<config::IngressGateway> IngressGateways;
  Component IngressGateway;
  bool OrlanInstalled = false;
};

}  // namespace zorvan::config

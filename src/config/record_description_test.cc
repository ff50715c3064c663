/*
 * Checks the description tables against the real Config type. The first test writes through
 * type-erased accessors and reads the result back through ordinary members; the second pins
 * irregular names and keys; the third walks all records reachable from Config and verifies their
 * flattened keys.
 */
#include "config/record_description.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/config.h"
#include "config/field_index.h"

namespace zorvan::config {
namespace {

// Searches only the record's own fields, so a member of a base must be reached through the
// embedded field first.
const FieldDescription& FieldNamed(const RecordDescription& record, std::string_view name) {
  for (const FieldDescription& field : record.fields) {
    if (field.name == name) return field;
  }
  // The failure is not fatal, and a reference must still be returned, so the first field stands
  // in. That needs a non-empty table.
  ADD_FAILURE() << record.name << " has no field " << name;
  return record.fields.front();
}

TEST(RecordDescriptionTest, MembersAreReachedInPlace) {
  Config config;
  const RecordDescription& described = ConfigDescription();
  EXPECT_EQ(described.name, "Config");

  const FieldDescription& runtime = FieldNamed(described, "Runtime");
  EXPECT_EQ(runtime.yaml_key, "runtime");
  EXPECT_EQ(runtime.record->name, "Runtime");
  void* runtime_object = runtime.member(&config);
  const FieldDescription& component = FieldNamed(*runtime.record, "Component");
  EXPECT_TRUE(component.embedded);
  EXPECT_TRUE(component.yaml_key.empty());
  // Moves from the Runtime object to its Component subobject; Component's accessors expect that
  // address, not the Runtime one.
  void* component_object = component.member(runtime_object);
  *FieldNamed(*component.record, "ReplicaCount").Of<int64_t>(component_object) = 7;
  EXPECT_EQ(config.Runtime.ReplicaCount, 7);

  const FieldDescription& proxy = FieldNamed(described, "HTTPProxy");
  EXPECT_EQ(proxy.kind, Kind::kOptionalRecord);
  // The value must be made present before its fields can be reached, as an empty optional holds no
  // HTTPProxy to point into.
  void* present = proxy.record->containers.optional_emplace(proxy.member(&config));
  *FieldNamed(*proxy.record, "Port").Of<int64_t>(present) = 3128;
  ASSERT_TRUE(config.HTTPProxy.has_value());
  EXPECT_EQ(config.HTTPProxy->Port, 3128);

  const FieldDescription& environments = FieldNamed(described, "Environments");
  EXPECT_EQ(environments.yaml_key, "envs");
  void* list = environments.member(&config);
  environments.record->containers.list_append(list);
  *FieldNamed(*environments.record, "Name")
       .Of<std::string>(environments.record->containers.list_at(list, 0)) = "test";
  ASSERT_EQ(config.Environments.size(), 1u);
  EXPECT_EQ(config.Environments[0].Name, "test");
}

TEST(RecordDescriptionTest, NamedTextKindsAndOddKeys) {
  const RecordDescription* virtualhost = FindDescription("Virtualhost");
  ASSERT_NE(virtualhost, nullptr);
  EXPECT_EQ(FieldNamed(*virtualhost, "TLSmode").named_kind, "TLSMode");
  EXPECT_EQ(FieldNamed(*FindDescription("Storage"), "Class").yaml_key, "storageclass");
  EXPECT_EQ(FieldNamed(*FindDescription("ZorvanOperatorArgs"), "Loglevel").yaml_key, "loglevel");
  EXPECT_EQ(FieldNamed(*FindDescription("CassandraRestore"), "CassandraBackup").record->name,
            "CassandraBackup");
  EXPECT_EQ(FindDescription("NoSuchRecord"), nullptr);
}

// Every record reachable from Config: keys unique once embedded records are
// brought up, and few enough for the decoder's per-mapping field set.
TEST(RecordDescriptionTest, KeysAreUniquePerRecord) {
  std::set<const RecordDescription*> seen;
  std::vector<const RecordDescription*> pending{&ConfigDescription()};
  while (!pending.empty()) {
    const RecordDescription* record = pending.back();
    pending.pop_back();
    // Shared records such as Component are queued many times but checked once.
    if (!seen.insert(record).second) continue;
    std::set<std::string_view> keys;
    size_t keyed = 0;
    std::vector<const RecordDescription*> flattened{record};
    while (!flattened.empty()) {
      const RecordDescription* part = flattened.back();
      flattened.pop_back();
      for (const FieldDescription& field : part->fields) {
        // Embedded records are queued too, so each is also checked on its own.
        if (field.record != nullptr) pending.push_back(field.record);
        if (field.embedded) {
          flattened.push_back(field.record);
          continue;
        }
        ++keyed;
        EXPECT_TRUE(keys.insert(field.yaml_key).second) << record->name << "." << field.yaml_key;
      }
    }
    // The index must bring up embedded keys as the loop does: for CassandraRestore both sides give
    // 30.
    EXPECT_EQ(FieldIndex::Of(*record).size(), keyed);
    EXPECT_LT(keyed, 256u);
  }
  // Equals the number of RECORD_TYPES entries, so an entry that nothing under Config reaches makes
  // this fail, and a new record type requires raising it.
  EXPECT_EQ(seen.size(), 44u);
}

}  // namespace
}  // namespace zorvan::config

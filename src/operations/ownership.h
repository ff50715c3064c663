#pragma once

// What zorvanctl created, and so may delete. A namespace or cluster-wide
// object that an apply of zorvanctl creates gets the annotation
// zorvan.io/created-by; an uninstall deletes such an object only when the
// live object carries it. A user's own namespace that a template names (the
// mesh's, or a runtime namespace made ahead to hold secrets) therefore stays,
// with everything the user keeps in it; only zorvanctl's own objects in it go.

#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cluster/ownership.h"
#include "operations/cluster_client.h"
#include "result/result.h"

namespace zorvan::operations {

// The objects of a stream that an apply would create, found before it runs.
class CreationMarks {
 public:
  // Asks which of the stream's documents without a namespace do not exist
  // yet. A dry run (a non-empty mode) creates nothing and asks nothing.
  static Result<CreationMarks> Before(ClusterClient& client, std::span<const std::string_view> stream,
                                      std::string_view dryRunMode);

  // Marks what the apply created: after it succeeded, every object found
  // absent; after it failed, those of them that exist now.
  Status After(ClusterClient& client, bool applied) const;

 private:
  std::vector<cluster::ObjectRef> absent_;
};

// Applies with `apply`, marking what it creates; the apply's failure is
// returned unchanged, a failure to check or mark with its own words.
// The stream may come in pieces.
Status ApplyMarkingCreated(ClusterClient& client, std::span<const std::string_view> stream,
                           std::string_view dryRunMode, const std::function<Status()>& apply);
Status ApplyMarkingCreated(ClusterClient& client, std::string_view stream, std::string_view dryRunMode,
                           const std::function<Status()>& apply);

// The part of a stream that an uninstall may delete: every document with a
// namespace, and those without one whose object exists and carries the mark
// (deleting an absent object changes nothing). Each object that exists
// without the mark is named on standard error once per entry of `reported`.
Result<std::string> OwnedPart(ClusterClient& client, std::string_view stream,
                              const std::function<void(std::string_view)>& writeStderr,
                              std::set<std::string>& reported);

}  // namespace zorvan::operations

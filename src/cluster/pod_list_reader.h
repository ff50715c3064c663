#pragma once

#include <functional>
#include <string_view>

#include "cluster/queries.h"
#include "result/result.h"

namespace zorvan::cluster {

// Receives the pods of a list in order. A list that names its items more
// than once counts only the last of them: Restart drops what came before.
class PodSink {
 public:
  virtual ~PodSink() = default;
  virtual void Restart() = 0;
  virtual void Add(Pod pod) = 0;
};

// Reads a `kubectl get pods -o json` list as it arrives, piece by piece from
// `next` (an empty piece ends it), keeping only what a Pod holds. The whole
// text is checked; the error is the one reading it as a whole would give.
Status ReadPodList(const std::function<std::string_view()>& next, PodSink& sink);

}  // namespace zorvan::cluster

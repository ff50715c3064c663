#pragma once

#include "config/config.h"
#include "config/record_description.h"

namespace zorvan::config {

// Lays `overrides` over `defaults`, field by field through nested and embedded
// records: non-empty text, non-zero numbers and true replace; present optional
// values replace as a whole; non-empty lists replace as a whole; text maps
// take every key of the overrides, empty values included. `overrides` is left
// in a valid but unspecified state.
void MergeInto(Config& defaults, Config&& overrides);

// The same for any described record; both point to instances of `record`.
void MergeRecord(const RecordDescription& record, void* defaults, void* overrides);

}  // namespace zorvan::config

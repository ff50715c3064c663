#pragma once

#include "config/config.h"
#include "config/record_description.h"
#include "template/value.h"

namespace zorvan::render {

// The overrides record as template data: the engine reads fields straight
// from the record through its descriptions; nothing is copied.
text_template::Value ConfigValue(const config::Config& config);

// The engine type of a described record ("config.Component").
const text_template::RecordType* ConfigRecordType(const config::RecordDescription& description);

}  // namespace zorvan::render

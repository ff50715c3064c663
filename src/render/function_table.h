#pragma once

#include "render/cluster_reads.h"
#include "template/function.h"

namespace zorvan::render {

// Every function that templates may call, by its template name; those that
// ask the cluster something ask the one of `access`.
text_template::FuncMap BuildFunctionTable(const ClusterAccess& access = {});

}  // namespace zorvan::render

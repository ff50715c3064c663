#pragma once

#include "cluster/connection.h"
#include "template/function.h"

namespace zorvan::render {

// Every function that templates may call, by its template name; those that
// ask the cluster something ask the one of `connection`.
text_template::FuncMap BuildFunctionTable(const cluster::Connection& connection = {});

}  // namespace zorvan::render

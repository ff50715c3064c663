#pragma once

#include "template/function.h"

namespace zorvan::render {

// Every function that templates may call, by its template name.
text_template::FuncMap BuildFunctionTable();

}  // namespace zorvan::render

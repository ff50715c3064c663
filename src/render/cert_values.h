#pragma once

#include <memory>

#include "render/self_signed_cert.h"
#include "template/value.h"

namespace zorvan::render {

// Key material as template values that own their record (.Key, .Cert,
// .SSLInfo.Key, .SSLInfo.Cert).
text_template::Value SSLInfoValue(std::shared_ptr<const SSLInfo> info);
text_template::Value CAAndCertInfoValue(std::shared_ptr<const CAAndCertInfo> info);

}  // namespace zorvan::render

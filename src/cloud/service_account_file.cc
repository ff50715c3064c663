/*
 * Reads a key file, passing a size limit, into the client's configuration; if reading fails, the
 * configuration keeps its earlier key text.
 */
#include "cloud/validation_client.h"
#include "config/file_system.h"
#include "text/quote.h"

namespace zorvan::cloud {

Status loadServiceAccountFile(validationClient& client, std::string_view path) {
  Result<std::string> content = config::ReadInputFile(path, config::kMaxKeyFileSize);
  if (!content) return content.error().Wrap("could not read file " + text::Quote(path) + ": ");
  client.config.ServiceAccountJSON = std::move(*content);
  return Ok();
}

}  // namespace zorvan::cloud

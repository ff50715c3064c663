/*
 * Turns an HTTP answer into a filled record or an error. The parseHTTPResponse overloads differ in
 * the table that ties JSON keys to members of their target; ParseRecord uses it to decode the body
 * when the status allows.
 */
#include "cloud/json_record.h"
#include "cloud/validation_client.h"

namespace zorvan::cloud {
namespace {

Status ParseRecord(const HttpResponse& response, std::string_view recordType,
                   std::span<const JSONField> fields, std::string_view operation) {
  // Other 2xx codes count as failures too: a 204 with an empty body ends as an error with an empty
  // message.
  if (response.status == 200) {
    if (response.bodyError) return Error("unable to read http response body: " + *response.bodyError);
    if (Status decoded = DecodeJSONRecord(response.body, recordType, fields); !decoded) {
      return decoded.error().Wrap("unable to parse " + std::string(operation) + " response as json: ");
    }
    return Ok();
  }
  // The body is incomplete here, so the status is reported in its place.
  if (response.bodyError) {
    return Error("received http non-2xx error from service: " + std::to_string(response.status));
  }
  return Error(response.body);
}

}  // namespace

Status parseHTTPResponse(const HttpResponse& response, perms& target, std::string_view operation) {
  // The field points into the caller's target, so decoding writes there directly.
  const JSONField fields[] = {{.key = "permissions", .list = &target.Permissions}};
  return ParseRecord(response, "tmpl.perms", fields, operation);
}

Status parseHTTPResponse(const HttpResponse& response, organization& target, std::string_view operation) {
  const JSONField fields[] = {
      {.key = "name", .text = &target.Name},
      {.key = "environments", .list = &target.Environments},
      {.key = "state", .text = &target.State},
      {.key = "projectId", .text = &target.ProjectID},
  };
  return ParseRecord(response, "tmpl.organization", fields, operation);
}

}  // namespace zorvan::cloud

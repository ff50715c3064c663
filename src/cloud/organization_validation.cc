/*
 * Fetches an organization from the platform and checks its name, state, project and environments
 * against the configuration. getOrg supplies the record that the two validate methods then
 * compare. With Strict off no request is sent: getOrg fills a record from the configuration, and
 * both checks pass without looking at it.
 */
#include "cloud/path_segment.h"
#include "cloud/validation_client.h"
#include "log/logger.h"
#include "text/quote.h"

namespace zorvan::cloud {

namespace {
constexpr std::string_view kActiveState = "ACTIVE";
}  // namespace

Result<organization> validationClient::getOrg() {
  if (!config.Strict) {
    organization fromRequest;
    fromRequest.Name = config.Org;
    fromRequest.State = kActiveState;
    fromRequest.ProjectID = config.ProjectID;
    return fromRequest;
  }
  // Tested before any client is set up, since the project appears in the messages below and is
  // what validateOrg compares with.
  if (config.ProjectID.empty()) {
    return Error(std::string(kMessageMarker) + "cannot determine Cumora project ID from overrides config");
  }
  // Encoding keeps the name within one segment: "a/b" is requested as "a%2Fb".
  const std::string url = "https://" + getZorvanURL() + "/v1/organizations/" + PathSegment(config.Org);
  log::Progress("validating organization " + text::Quote(config.Org) + " exists in project " +
                text::Quote(config.ProjectID) + "\n");
  if (Status ready = initHTTPClient(); !ready) return ready.error();

  // The second "organization" of these messages stands for the project.
  const std::string subject = std::string(kMessageMarker) + "unable to check if organization " +
                              text::Quote(config.Org) + " exists in organization " +
                              text::Quote(config.ProjectID);
  Result<HttpResponse> response = httpClient->Get(url);
  if (!response) return response.error().Wrap(subject + ", err: ");

  organization found;
  Status parsed = parseHTTPResponse(*response, found, "organizations");
  if (!parsed) {
    // Redaction comes before both returns below, so neither passes on the unredacted reason.
    const Error reason(httpClient->Redact(parsed.error().message()));
    const long status = response->status;
    // These statuses add the subject and a permission hint; another parse failure, such as one
    // with status 500, returns the bare reason.
    if (status == 401 || status == 403 || status == 404) {
      return reason.Wrap(subject +
                         " (check if the Watcher SA has zorvan.organizations.get permission), err: ");
    }
    return reason;
  }
  return found;
}

// Checks name, state and project in that order and reports only the first mismatch.
Status validationClient::validateOrg(const organization& org) const {
  if (!config.Strict) return Ok();
  if (org.Name != config.Org) {
    return Error("organization " + text::Quote(config.Org) + " has name mismatch (" + text::Quote(org.Name) +
                 ")");
  }
  if (org.State != kActiveState) {
    return Error("organization " + text::Quote(config.Org) + " has state " + text::Quote(org.State) +
                 ", expected " + text::Quote(kActiveState));
  }
  if (org.ProjectID != config.ProjectID) {
    return Error("organization " + text::Quote(org.Name) + " is in project " + text::Quote(org.ProjectID) +
                 ", expected " + text::Quote(config.ProjectID));
  }
  return Ok();
}

Status validationClient::validateEnvironment(const organization& org, std::string_view environment) const {
  if (!config.Strict) return Ok();
  // The match is exact, including case, so an empty list ends in the error below.
  for (const std::string& name : org.Environments) {
    if (name == environment) return Ok();
  }
  return Error("environment " + text::Quote(environment) + " does not exist in organization " +
               text::Quote(config.Org));
}

}  // namespace zorvan::cloud
